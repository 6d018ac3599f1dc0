/*
 * Replaces gettimeofday and ioctl for the whole process, with behaviour steered by file-level
 * state. The vhtest setters fill in that state and raise a flag last; the two exported functions
 * test the flag on entry and otherwise go to the kernel by another route. Held readings pass
 * through one shared counter, which also decides the phase of a swing.
 */
#include "interpose.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>

namespace vhtest {
namespace {

// Set by the test's thread while no other thread reads the clock; the
// count is shared by every thread that reads a held clock.
std::atomic<bool> gClockHeld{false};
ClockReading gReading{};
int gReadsBeforeNext = -1;  // -1: no change scheduled (one reading thread only)
ClockReading gNext{};
std::atomic<int> gReads{0};
int64_t gSwingSeconds = 0;  // 0: no swing

bool gIoctlFaulty = false;
unsigned long gFailRequest = 0;
int gFailError = 0;
std::string gFailName;

}  // namespace

void HoldClock(ClockReading reading) { HoldClockThen(reading, -1, reading); }

void SwingClock(ClockReading reading, int64_t seconds) {
  // Must come before the swing is stored, because holding the clock resets it to 0.
  HoldClock(reading);
  gSwingSeconds = seconds;
}

void HoldClockThen(ClockReading reading, int reads, ClockReading next) {
  gReading = reading;
  gReadsBeforeNext = reads;
  gNext = next;
  gReads = 0;
  gSwingSeconds = 0;
  gClockHeld = true;
}

void RealClock() { gClockHeld = false; }
int ClockReads() { return gReads; }

void FailIoctl(unsigned long request, int error, const std::string &interfaceName) {
  gFailRequest = request;
  gFailError = error;
  gFailName = interfaceName;
  gIoctlFaulty = true;
}

void RealIoctl() { gIoctlFaulty = false; }

}  // namespace vhtest

extern "C" __attribute__((visibility("default"))) int gettimeofday(struct timeval *__restrict tv, void *__restrict) noexcept {
  using namespace vhtest;
  if (!gClockHeld) {
    // Calling gettimeofday here would re-enter this function, so the real time comes from
    // clock_gettime, cut down to whole microseconds.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tv->tv_sec = now.tv_sec;
    tv->tv_usec = static_cast<suseconds_t>(now.tv_nsec / 1000);
    return 0;
  }
  const int reads = gReads.fetch_add(1, std::memory_order_relaxed) + 1;
  if (gReadsBeforeNext >= 0) {
    // With 3 scheduled, reads one to three count down to 0; the fourth switches to gNext and
    // leaves -1, which ends the schedule.
    if (gReadsBeforeNext == 0) gReading = gNext;
    --gReadsBeforeNext;
  }
  // The count starts at 1, so odd reads get the swing added.
  tv->tv_sec = static_cast<time_t>(gReading.seconds + (reads % 2 ? gSwingSeconds : 0));
  tv->tv_usec = static_cast<suseconds_t>(gReading.microseconds);
  return 0;
}

extern "C" __attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) noexcept {
  using namespace vhtest;
  va_list args;
  va_start(args, request);
  void *argument = va_arg(args, void *);
  va_end(args);
  // The argument is treated as an ifreq only when a name was given.
  if (gIoctlFaulty && request == gFailRequest &&
      (gFailName.empty() ||
       std::strncmp(static_cast<ifreq *>(argument)->ifr_name, gFailName.c_str(), IFNAMSIZ) == 0)) {
    errno = gFailError;
    return -1;
  }
  // The raw system call avoids recursion and still sets errno on failure.
  return static_cast<int>(syscall(SYS_ioctl, fd, request, argument));
}
