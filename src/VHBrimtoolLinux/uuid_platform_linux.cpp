// The UUID engine's share of Linux: the kernel's generator, getrandom.
#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "uuid_platform.h"

namespace vh {
namespace uuid_platform {
namespace {

#if defined(SYS_getrandom)
// Whether the kernel refused getrandom (ENOSYS before Linux 3.17, EPERM
// under a filter that forbids it): it is not asked again. Read and written
// under the engine's lock.
int gNoGetrandom = 0;
constexpr unsigned kGetrandomNonBlocking = 0x0001;  // GRND_NONBLOCK
#endif

}  // namespace

// glibc 2.17, the oldest the library loads on, has no getrandom(): the
// system call by its number. Without waiting: before the kernel's generator
// is ready (early in boot) it gives nothing and the engine reads the random
// device instead.
int SystemRandom(unsigned char *buffer, int n) {
  int have = 0;
#if defined(SYS_getrandom)
  while (!gNoGetrandom && have < n) {
    const long got = syscall(SYS_getrandom, buffer + have, static_cast<size_t>(n - have),
                             kGetrandomNonBlocking);
    if (got > 0) {
      have += static_cast<int>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == ENOSYS || errno == EPERM)) gNoGetrandom = 1;
    break;
  }
#else
  (void)buffer;
  (void)n;
#endif
  return have;
}

}  // namespace uuid_platform
}  // namespace vh
