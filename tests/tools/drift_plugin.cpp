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
    host::SharedProperty("Label", "String", &GetLabel, &SetLabel),
};
REALmethodDefinition gMethods[] = {
    host::Method(&Badge, "Badge() as Integer"),
};
REALclassDefinition gClass = host::SharedClassRecord("OSXDockTile", nullptr, gShared, gMethods);

}  // namespace

void PluginEntry() { host::RegisterClass(&gClass); }
