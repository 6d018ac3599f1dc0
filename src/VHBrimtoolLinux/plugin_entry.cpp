// VHBrimtoolLinux: the records of VornhaldEthernetUtilities and
// VornhaldGUIDUtilities, and PluginEntry.
#include "declarations.h"
#include "host.h"
#include "modules.h"
#include "records.h"

namespace {

using host::Method;

REALmethodDefinition gEthernetMethods[] = {
    Method(&GetEthernetAddress, vhlinux::kGetAddress, kModuleMethodFlags),
    Method(&GetEthernetAddressCount, vhlinux::kGetCount, kModuleMethodFlags),
};

REALmethodDefinition gGUIDMethods[] = {
    Method(&GenerateGUID, vhlinux::kGenerateGUID, kModuleMethodFlags),
    Method(&GenerateGUIDv7, vhlinux::kGenerateGUIDv7, kModuleMethodFlags),
    Method(&GenerateGUIDv4, vhlinux::kGenerateGUIDv4, kModuleMethodFlags),
    Method(&GUIDToBytes, vhlinux::kGUIDToBytes, kModuleMethodFlags),
    Method(&GUIDFromBytes, vhlinux::kGUIDFromBytes, kModuleMethodFlags),
    Method(&GUIDVersion, vhlinux::kGUIDVersion, kModuleMethodFlags),
    Method(&GUIDSecondsFrom1970, vhlinux::kGUIDSecondsFrom1970, kModuleMethodFlags),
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
