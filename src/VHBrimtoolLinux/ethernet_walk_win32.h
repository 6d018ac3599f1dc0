// What the Windows walk (ethernet_walk_win32.cpp) offers beyond the walk
// itself: the walk over an adapter list already in hand, so that hand-made
// lists can be walked as GetAdaptersAddresses's are.
#pragma once

#include "ethernet_walk.h"

struct _IP_ADAPTER_ADDRESSES_LH;  // iphlpapi.h's adapter record

namespace ethernet {

// The walk over an adapter list as GetAdaptersAddresses gives it (the first
// of the list's records, or null for none).
void WalkAdapters(const _IP_ADAPTER_ADDRESSES_LH *list, RBInteger wanted, WalkResult &result);

}  // namespace ethernet
