// VornhaldEthernetUtilities: the hardware addresses of the interfaces that
// carry an IPv4 address, as the kernel lists them for an AF_INET socket.
//
// Both methods walk the list the same way, so GetEthernetAddress(n) answers
// for every n from 1 to GetEthernetAddressCount() while the list is unchanged.
// Each call opens its own socket and closes it before it returns; everything
// else lives in the call's frame.
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "host.h"
#include "linux_plugin.h"

namespace {

// Entries examined per call: the list buffer holds this many of the target's
// own ifreq records (32 bytes each on 32-bit targets, 40 on x86-64).
constexpr int kListEntries = 32;
static_assert(sizeof(ifreq) == (sizeof(void *) == 4 ? 32 : 40), "the target's ifreq");

struct WalkResult {
  RBInteger count = 0;   // qualifying entries seen
  bool matched = false;  // the wanted one was reached
  unsigned char address[6] = {};
};

// Walks the list; stops at the `wanted`-th qualifying entry (wanted <= 0 walks
// it all). False when no socket could be opened.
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

}  // namespace

RBInteger GetEthernetAddressCount() {
  WalkResult result;
  return Walk(0, result) ? result.count : -1;
}

REALstring GetEthernetAddress(RBInteger iID) {
  WalkResult result;
  if (!Walk(iID, result) || !result.matched) return nullptr;

  // "00 1A 2B 3C 4D 5E": digit, digit, space for each byte; the last space is
  // not handed on.
  static const char kDigits[] = "0123456789ABCDEF";
  char text[18];
  for (int i = 0; i < 6; ++i) {
    text[i * 3] = kDigits[result.address[i] >> 4];
    text[i * 3 + 1] = kDigits[result.address[i] & 0xF];
    text[i * 3 + 2] = ' ';
  }
  return host::fetched::BuildString(text, 17);
}
