// Stand-ins the test program puts in front of the system library for the
// plugin: the plugin's calls to gettimeofday and ioctl come here (the test
// program exports both names, and a symbol of the program comes before the
// system library's in the lookup order). Until a test takes control, both
// pass straight through to the real clock and the real kernel.
#pragma once

#include <cstdint>
#include <string>

namespace vhtest {

struct ClockReading {
  int64_t seconds;
  int32_t microseconds;
};

// Set by the test's thread while no other thread reads the clock. Any number
// of threads may read a held or swinging clock; a scheduled change
// (HoldClockThen) serves one reading thread only.
// The clock reads `reading` from now on; the read count starts again at 0.
void HoldClock(ClockReading reading);
// The next `reads` reads give `reading`, every later one `next`.
void HoldClockThen(ClockReading reading, int reads, ClockReading next);
// The clock swings between `reading` and `reading` plus `seconds` seconds:
// the first read gives the later one, the next the earlier, and so on.
void SwingClock(ClockReading reading, int64_t seconds);
// Back to the real clock.
void RealClock();
// Reads since the last HoldClock / HoldClockThen.
int ClockReads();

// Every ioctl with this request number fails with `error`; with a name, only
// interface requests for that interface name do.
void FailIoctl(unsigned long request, int error, const std::string &interfaceName = "");
void RealIoctl();

}  // namespace vhtest
