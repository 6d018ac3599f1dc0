// The interface walk on Windows: the adapter list of GetAdaptersAddresses
// (iphlpapi.dll) for the IPv4 family, in the order Windows gives it. Each
// IPv4 unicast address of an adapter is one entry; loopback adapters never
// qualify; an adapter that is down still does, and so does one with no
// hardware address (a VPN's tunnel), whose address reads as six zero bytes.
// The list lives in a heap block that each walk allocates for itself and
// frees before it returns.
#include <winsock2.h>
// winsock2.h first: iphlpapi.h needs its types.
#include <iphlpapi.h>

#include <cstring>

#include "ethernet_walk_win32.h"

namespace {

// Microsoft's suggested first size for the list; a list that grows between
// the size query and the fill is asked again, a bounded number of times.
constexpr ULONG kFirstListSize = 15000;
constexpr int kListAttempts = 4;
constexpr ULONG kListFlags =
    GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;

// The adapter list in `list` (free it with HeapFree), or false when Windows
// could not give it. An empty list (no adapter at all) is a list.
bool AdapterList(IP_ADAPTER_ADDRESSES_LH *&list) {
  list = nullptr;
  HANDLE heap = GetProcessHeap();
  ULONG size = kFirstListSize;
  for (int attempt = 0; attempt < kListAttempts; ++attempt) {
    list = static_cast<IP_ADAPTER_ADDRESSES_LH *>(HeapAlloc(heap, 0, size));
    if (!list) return false;
    const ULONG status = GetAdaptersAddresses(AF_INET, kListFlags, nullptr, list, &size);
    if (status == ERROR_SUCCESS) return true;
    HeapFree(heap, 0, list);
    list = nullptr;
    if (status == ERROR_NO_DATA) return true;
    // Anything but "too small" (which left the size needed in `size`) ends it.
    if (status != ERROR_BUFFER_OVERFLOW) return false;
  }
  return false;
}

}  // namespace

namespace ethernet {

void WalkAdapters(const IP_ADAPTER_ADDRESSES_LH *list, RBInteger wanted, WalkResult &result) {
  for (const IP_ADAPTER_ADDRESSES_LH *adapter = list; adapter && !result.matched;
       adapter = adapter->Next) {
    if (adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
    for (const IP_ADAPTER_UNICAST_ADDRESS_LH *address = adapter->FirstUnicastAddress; address;
         address = address->Next) {
      const SOCKADDR *socketAddress = address->Address.lpSockaddr;
      if (!socketAddress || socketAddress->sa_family != AF_INET) continue;
      if (++result.count == wanted) {
        // The first six bytes; a shorter hardware address (or none) leaves
        // the rest 0.
        ULONG length = adapter->PhysicalAddressLength;
        if (length > sizeof result.address) length = sizeof result.address;
        std::memcpy(result.address, adapter->PhysicalAddress, length);
        result.matched = true;
        break;
      }
    }
  }
}

bool Walk(RBInteger wanted, WalkResult &result) {
  IP_ADAPTER_ADDRESSES_LH *list = nullptr;
  if (!AdapterList(list)) return false;
  WalkAdapters(list, wanted, result);
  if (list) HeapFree(GetProcessHeap(), 0, list);
  return true;
}

}  // namespace ethernet
