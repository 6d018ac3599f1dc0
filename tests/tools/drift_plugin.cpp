// A plugin that drifted from the Help: built as "VHBrimtool5", it registers
// OSXDockTile with its Label property and a method nobody documented, and
// without the two documented ShowsWindowApplicationBadge forms.
#include "host.h"
#include "records.h"

namespace {

REALstring GetLabel() { return nullptr; }
void SetLabel(REALstring) {}
RBInteger Badge() { return 0; }

REALproperty gShared[] = {
    {nullptr, "Label", "String", 0, host::Proc(&GetLabel), host::Proc(&SetLabel), 0, nullptr, 0,
     nullptr, 0, nullptr},
};
REALmethodDefinition gMethods[] = {
    {host::Proc(&Badge), nullptr, "Badge() as Integer", 0, 0, nullptr},
};
REALclassDefinition gClass = host::SharedClassRecord("OSXDockTile", nullptr, gShared, 1, gMethods, 1);

}  // namespace

void PluginEntry() { host::RegisterClass(&gClass); }
