// VHBrimtoolLinux: the functions its two modules register, and the host's
// string builder that their string results go through.
#pragma once

#include <cstdint>

#include "plugin_abi.h"

// VornhaldGUIDUtilities. `formated` is the host's Boolean, passed as a 32-bit
// value: any non-zero value means the 36-character form with dashes.
REALstring GenerateGUID(int32_t formated);

// VornhaldEthernetUtilities.
REALstring GetEthernetAddress(RBInteger iID);
RBInteger GetEthernetAddressCount();

namespace linux_plugin {

// A new host string of `count` bytes through the "REALBuildString" entry kept
// at start-up; null (the host's empty string) when the host has no such entry.
REALstring BuildString(const char *bytes, int count);

}  // namespace linux_plugin
