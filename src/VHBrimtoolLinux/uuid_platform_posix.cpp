// The UUID engine's system on Linux and other POSIX systems: gettimeofday,
// "/dev/urandom" (else "/dev/random"), a POSIX mutex, fork handlers (which
// keep the library loaded: fork_handlers.h), getpid and getuid. The
// system's generator without a descriptor is in uuid_platform_linux.cpp or
// uuid_platform_bsd.cpp. Nothing of the C++ runtime is used.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "fork_handlers.h"
#include "uuid_platform.h"

namespace vh {
namespace uuid_platform {
namespace {

pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;

// A random device: opened without waiting (a FIFO or anything else put in
// its place must not block the caller) and kept only when it is a character
// device; -1 otherwise. Not handed on to programs the host starts.
int OpenDevice(const char *path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd == -1) return -1;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

Reading ReadClock() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return {static_cast<int64_t>(now.tv_sec), static_cast<int32_t>(now.tv_usec)};
}

void Lock() { pthread_mutex_lock(&gLock); }
void Unlock() { pthread_mutex_unlock(&gLock); }
bool TryLock() { return pthread_mutex_trylock(&gLock) == 0; }

void InstallForkHandlers(void (*prepare)(), void (*parent)(), void (*child)()) {
  RegisterForkHandlers(prepare, parent, child);
}

uint32_t ProcessId() { return static_cast<uint32_t>(getpid()); }
uint32_t UserSeed() { return static_cast<uint32_t>(getuid()); }

int OpenRandom() {
  const int fd = OpenDevice("/dev/urandom");
  if (fd != -1) return fd;
  return OpenDevice("/dev/random");
}

long ReadRandom(int source, unsigned char *buffer, int n) {
  return static_cast<long>(read(source, buffer, static_cast<size_t>(n)));
}

void CloseRandom(int source) { close(source); }

// The descriptor is closed when the library's static destructors run (at
// the end of the process, since the library stays loaded).
const bool kRandomSourceHeld = true;

}  // namespace uuid_platform
}  // namespace vh
