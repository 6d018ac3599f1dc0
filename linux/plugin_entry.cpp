// VHBrimtoolLinux: the records of VornhaldEthernetUtilities and
// VornhaldGUIDUtilities, and PluginEntry.
#include "host.h"
#include "linux_plugin.h"
#include "records.h"

namespace {

using host::Proc;

REALmethodDefinition gEthernetMethods[] = {
    {Proc(&GetEthernetAddress), nullptr, "GetEthernetAddress(iID as Integer) as String",
     kModuleMethodFlags, 0, nullptr},
    {Proc(&GetEthernetAddressCount), nullptr, "GetEthernetAddressCount() as Integer",
     kModuleMethodFlags, 0, nullptr},
};

REALmethodDefinition gGUIDMethods[] = {
    {Proc(&GenerateGUID), nullptr, "GenerateGUID(formated as Boolean) as String",
     kModuleMethodFlags, 0, nullptr},
};

REALmoduleDefinition gEthernetModule =
    host::ModuleRecord("VornhaldEthernetUtilities", gEthernetMethods);
REALmoduleDefinition gGUIDModule = host::ModuleRecord("VornhaldGUIDUtilities", gGUIDMethods);

}  // namespace

void PluginEntry() {
  // Every string result goes through the string builder of the host that
  // started us.
  host::FetchAtStart(host::kStartBuildString);
  host::RegisterModule(&gEthernetModule);
  host::RegisterModule(&gGUIDModule);
}
