// The interface walk on macOS (and the BSDs): getifaddrs(3), one list entry
// per address of every interface, the link-level (AF_LINK) entry of an
// interface carrying its hardware address. Each walk takes its own list and
// frees it before it returns.
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_dl.h>
#include <string.h>
#include <sys/socket.h>

#include "ethernet_walk.h"

namespace {

bool SameName(const char *a, const char *b) {
  if (!a || !b) return false;
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// The link-level address of the interface named `name`, wherever its entry
// stands in the list; null when it has none.
const sockaddr_dl *LinkAddress(const ifaddrs *list, const char *name) {
  for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_LINK) continue;
    if (!SameName(entry->ifa_name, name)) continue;
    return reinterpret_cast<const sockaddr_dl *>(entry->ifa_addr);
  }
  return nullptr;
}

}  // namespace

namespace ethernet {

bool Walk(RBInteger wanted, WalkResult &result) {
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return false;

  for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (entry->ifa_flags & IFF_LOOPBACK) continue;
    if (++result.count == wanted) {
      // No hardware address (a tunnel: no link entry, or an empty one): six
      // zero bytes, as the rest of a shorter one stays zero.
      if (const sockaddr_dl *link = LinkAddress(list, entry->ifa_name)) {
        const size_t length = link->sdl_alen < sizeof result.address ? link->sdl_alen
                                                                      : sizeof result.address;
        memcpy(result.address, LLADDR(link), length);
      }
      result.matched = true;
      break;
    }
  }
  freeifaddrs(list);
  return true;
}

}  // namespace ethernet
