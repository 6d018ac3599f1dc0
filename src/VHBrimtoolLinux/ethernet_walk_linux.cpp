// The interface walk on Linux: the kernel's interface requests (ioctl) on an
// AF_INET socket that each walk opens for itself and closes before it
// returns. The list names one entry per configured IPv4 address; everything
// else lives in the call's frame.
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "ethernet_walk.h"

namespace {

// Entries examined per call: the list buffer holds this many of the target's
// own ifreq records (32 bytes each on 32-bit targets, 40 on x86-64).
constexpr int kListEntries = 32;
static_assert(sizeof(ifreq) == (sizeof(void *) == 4 ? 32 : 40), "the target's ifreq");

}  // namespace

namespace ethernet {

bool Walk(RBInteger wanted, WalkResult &result) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd == -1) return false;

  ifreq list[kListEntries];
  std::memset(list, 0, sizeof list);
  ifconf conf{};
  conf.ifc_len = static_cast<int>(sizeof list);
  conf.ifc_req = list;
  int entries = 0;
  // A refused list request leaves nothing to walk.
  if (ioctl(fd, SIOCGIFCONF, &conf) == 0 && conf.ifc_len > 0) {
    entries = conf.ifc_len / static_cast<int>(sizeof(ifreq));
    if (entries > kListEntries) entries = kListEntries;
  }

  for (int i = 0; i < entries; ++i) {
    ifreq request;
    std::memset(&request, 0, sizeof request);
    std::memcpy(request.ifr_name, list[i].ifr_name, strnlen(list[i].ifr_name, IFNAMSIZ - 1));
    if (ioctl(fd, SIOCGIFFLAGS, &request) != 0) continue;
    if (request.ifr_flags & IFF_LOOPBACK) continue;
    if (ioctl(fd, SIOCGIFHWADDR, &request) != 0) continue;
    if (++result.count == wanted) {
      std::memcpy(result.address, request.ifr_hwaddr.sa_data, sizeof result.address);
      result.matched = true;
      break;
    }
  }
  close(fd);
  return true;
}

}  // namespace ethernet
