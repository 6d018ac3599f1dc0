// The libSystem calls of VHBrimtoolLinux's macOS build, bound to this
// machine: the ones whose macOS form differs from glibc's get a shim that
// translates (open's flag values, the 64-byte macOS mutex, struct stat, fork
// handlers kept for the life of the process, dladdr and dlopen answered from
// the loader's images), the rest go
// straight to glibc; getifaddrs and freeifaddrs are a stand-in that hands
// out a list a test scripts, in macOS's own record layouts (BSD socket
// addresses with a length byte, AF_LINK records for hardware addresses),
// and records every call in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace macos_libsystem {

// The stand-in for libSystem's `symbol` (with its leading underscore); null
// when this table has none.
void *Resolve(const std::string &symbol);

// macOS's numbers for what a script names.
constexpr unsigned kIffUp = 0x1;
constexpr unsigned kIffLoopback = 0x8;

// One entry of the scripted interface list, in list order.
struct IfEntry {
  enum Kind { kInet, kInet6, kLink };
  std::string name;
  unsigned flags;  // macOS IFF_ values
  Kind kind;
  // kInet: the 4 address bytes; kInet6: 16 bytes; kLink: the hardware
  // address (sdl_alen bytes, none for an empty one).
  std::vector<uint8_t> bytes;
};

// getifaddrs lists `entries` from now on (an empty list: no interfaces).
void ScriptInterfaces(const std::vector<IfEntry> &entries);
// getifaddrs fails (-1) from now on, until the next ScriptInterfaces.
void FailGetifaddrs();
// Back to an empty list, and the call record cleared.
void ResetInterfaces();

// Every getifaddrs and freeifaddrs so far, in order:
//   "getifaddrs -> list N" (N counts from 1), "getifaddrs -> -1",
//   "freeifaddrs(list N)", "freeifaddrs(NULL)", "freeifaddrs(unknown)".
std::vector<std::string> InterfaceCalls();
// Lists handed out and not yet freed.
int LiveInterfaceLists();

// Terminators the image registered with __cxa_atexit (the loader unmaps an
// image without running them).
int RegisteredTerminators();

}  // namespace macos_libsystem
