// VHBrimtoolLinux: the functions its two modules register.
#pragma once

#include <stdint.h>

#include "plugin_abi.h"

// VornhaldGUIDUtilities. `formated` is the host's Boolean, passed as a 32-bit
// value: any non-zero value means the 36-character form with dashes.
REALstring GenerateGUID(int32_t formated);

// VornhaldEthernetUtilities.
REALstring GetEthernetAddress(RBInteger iID);
RBInteger GetEthernetAddressCount();
