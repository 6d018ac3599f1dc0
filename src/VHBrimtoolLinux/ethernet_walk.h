// The walk behind VornhaldEthernetUtilities: one file a platform lists its
// interfaces, in the same terms everywhere (ethernet_linux.cpp: the kernel's
// interface requests on an AF_INET socket). An interface qualifies once for
// every IPv4 address it carries, in the platform's order; a loopback
// interface never qualifies; one that is down still does; one whose hardware
// address cannot be read is passed over.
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
