// VHBrimtoolLinux: the functions its two modules register.
#pragma once

#include <stdint.h>

#include "plugin_abi.h"

// VornhaldGUIDUtilities. `formated` is the host's Boolean, passed as a 32-bit
// value: any non-zero value means the 36-character form with dashes.
REALstring GenerateGUID(int32_t formated);
REALstring GenerateGUIDv7(int32_t formated);
REALstring GenerateGUIDv4(int32_t formated);
REALstring GUIDToBytes(REALstring guid);
REALstring GUIDFromBytes(REALobject bytes, int32_t formated);
RBInteger GUIDVersion(REALstring guid);
double GUIDSecondsFrom1970(REALstring guid);

// VornhaldEthernetUtilities.
REALstring GetEthernetAddress(RBInteger iID);
RBInteger GetEthernetAddressCount();
