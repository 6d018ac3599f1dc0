// The walk behind VornhaldEthernetUtilities: one file a platform lists its
// interfaces (ethernet_walk_linux.cpp: the kernel's interface requests on an
// AF_INET socket; ethernet_walk_win32.cpp: GetAdaptersAddresses;
// ethernet_walk_bsd.cpp: getifaddrs), by one rule everywhere. An interface
// qualifies once for every IPv4 address it carries, in the platform's order;
// a loopback interface never qualifies; one that is down still does. Its
// address is the first six bytes of its hardware address, zero-padded; an
// interface without one (a VPN's tunnel) qualifies all the same, with the
// address 00 00 00 00 00 00. What kind of hardware address it is, is not
// looked at. On Linux an interface whose hardware address the kernel refuses
// to give is passed over.
#pragma once

#include "plugin_abi.h"

namespace ethernet {

struct WalkResult {
  RBInteger count = 0;   // qualifying entries seen
  bool matched = false;  // the wanted one was reached
  unsigned char address[6] = {};
};

// Walks the qualifying entries; stops at the `wanted`-th (wanted <= 0 walks
// them all), whose first six hardware-address bytes it keeps. False when the
// platform could not be asked at all (on Linux: no socket; on Windows: no
// adapter list).
bool Walk(RBInteger wanted, WalkResult &result);

}  // namespace ethernet
