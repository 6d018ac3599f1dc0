// VHBrimtoolLinux: the records of VornhaldEthernetUtilities and
// VornhaldGUIDUtilities, the kept string-builder entry, and PluginEntry.
#include "host.h"
#include "linux_plugin.h"
#include "records.h"

namespace {

using host::Proc;

// "REALBuildString" as the resolver gave it at the last start; read by every
// method that returns a string, on whichever thread calls it.
SharedAddress<REALBuildStringFn> gBuildString;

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

namespace linux_plugin {

REALstring BuildString(const char *bytes, int count) {
  const REALBuildStringFn build = gBuildString.Load();
  return build ? build(bytes, count) : nullptr;
}

}  // namespace linux_plugin

void PluginEntry() {
  // Asked on every start, before anything is registered, so no method can run
  // without the entry of the host that started us.
  gBuildString.Store(reinterpret_cast<REALBuildStringFn>(host::HCallResolver("REALBuildString")));
  host::RegisterModule(&gEthernetModule);
  host::RegisterModule(&gGUIDModule);
}
