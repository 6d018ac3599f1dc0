// The UUID engine's system on Linux and other POSIX systems: gettimeofday,
// "/dev/urandom" (else "/dev/random", non-blocking), a POSIX mutex, getpid
// and getuid. Nothing of the C++ runtime is used.
#include <fcntl.h>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include "uuid_platform.h"

namespace vh {
namespace uuid_platform {
namespace {

pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;

}  // namespace

Reading ReadClock() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return {static_cast<int64_t>(now.tv_sec), static_cast<int32_t>(now.tv_usec)};
}

void Lock() { pthread_mutex_lock(&gLock); }
void Unlock() { pthread_mutex_unlock(&gLock); }

uint32_t ProcessId() { return static_cast<uint32_t>(getpid()); }
uint32_t UserSeed() { return static_cast<uint32_t>(getuid()); }

int OpenRandom() {
  // Not handed on to programs the host starts.
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd != -1) return fd;
  return open("/dev/random", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

long ReadRandom(int source, unsigned char *buffer, int n) {
  return static_cast<long>(read(source, buffer, static_cast<size_t>(n)));
}

void CloseRandom(int source) { close(source); }

}  // namespace uuid_platform
}  // namespace vh
