// What the Windows share of the UUID engine (uuid_platform_win32.cpp) offers
// beyond uuid_platform.h: which system clock it found, and the conversion of
// the system's FILETIME to a reading.
#pragma once

#include "uuid_platform.h"

namespace vh {
namespace uuid_platform {

// Whether the clock is GetSystemTimePreciseAsFileTime (Windows 8 and later)
// rather than GetSystemTimeAsFileTime, which moves only once a timer tick
// (about 1 ms to 15.6 ms).
bool PreciseClock();
// A FILETIME's count of 100-ns intervals since 1601-01-01 UTC as a reading
// (microseconds rounded down, times before 1970 with negative seconds and
// microseconds from 0 to 999999).
Reading ReadingFromFileTime(uint64_t intervals);

}  // namespace uuid_platform
}  // namespace vh
