// VHBrimtoolLinux's declaration lines, exactly as the host receives them.
// The records (plugin_entry.cpp), the Help and the tests take them from here.
#pragma once

namespace vhlinux {

// VornhaldEthernetUtilities, in the order of its record.
constexpr const char kGetAddress[] = "GetEthernetAddress(iID as Integer) as String";
constexpr const char kGetCount[] = "GetEthernetAddressCount() as Integer";

// VornhaldGUIDUtilities, in the order of its record.
constexpr const char kGenerateGUID[] = "GenerateGUID(formated as Boolean) as String";
constexpr const char kGenerateGUIDv7[] = "GenerateGUIDv7(formated as Boolean) as String";
constexpr const char kGenerateGUIDv4[] = "GenerateGUIDv4(formated as Boolean) as String";
constexpr const char kGUIDToBytes[] = "GUIDToBytes(guid as String) as String";
constexpr const char kGUIDFromBytes[] =
    "GUIDFromBytes(bytes as MemoryBlock, formated as Boolean) as String";
constexpr const char kGUIDVersion[] = "GUIDVersion(guid as String) as Integer";
constexpr const char kGUIDSecondsFrom1970[] = "GUIDSecondsFrom1970(guid as String) as Double";

}  // namespace vhlinux
