// VHBrimtoolLinux's declaration lines, exactly as the host receives them.
// The records (plugin_entry.cpp), the Help and the tests take them from here.
#pragma once

namespace vhlinux {

// VornhaldEthernetUtilities, in the order of its record.
constexpr const char kGetAddress[] = "GetEthernetAddress(iID as Integer) as String";
constexpr const char kGetCount[] = "GetEthernetAddressCount() as Integer";

// VornhaldGUIDUtilities.
constexpr const char kGenerateGUID[] = "GenerateGUID(formated as Boolean) as String";

}  // namespace vhlinux
