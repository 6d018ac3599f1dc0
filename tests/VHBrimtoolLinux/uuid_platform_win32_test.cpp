// The UUID engine's Windows share (uuid_platform_win32.cpp) under Wine: the
// FILETIME conversion with known inputs, the clock Wine gives, and the
// system's random generator as the engine's source.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <set>

#include "random_uuids.h"
#include "uuid_platform_win32.h"

namespace vh {
namespace uuid_platform {
namespace {

constexpr uint64_t kUnixInFileTime = 116444736000000000ULL;

TEST(UuidPlatformWin32, FileTimesBecomeSecondsAndWholeMicrosecondsSince1970) {
  struct Case {
    uint64_t intervals;
    int64_t seconds;
    int32_t microseconds;
  };
  const Case cases[] = {
      {kUnixInFileTime, 0, 0},
      {kUnixInFileTime + 9, 0, 0},  // under a microsecond: rounded down
      {kUnixInFileTime + 10, 0, 1},
      {kUnixInFileTime + 9999999, 0, 999999},
      {kUnixInFileTime + 10000000, 1, 0},
      {kUnixInFileTime - 10, -1, 999999},  // before 1970: whole seconds down
      {kUnixInFileTime - 10000000, -1, 0},
      {0, -11644473600, 0},  // 1601-01-01
      // 2026-12-15 00:55:09.123456 UTC (1797296109 s), with 7 more 100-ns.
      {kUnixInFileTime + 17972961091234567ULL, 1797296109, 123456},
      // 2038-01-19 03:14:08 UTC, past 32-bit seconds.
      {kUnixInFileTime + 21474836480000000ULL, 2147483648, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.intervals);
    const Reading r = ReadingFromFileTime(c.intervals);
    EXPECT_EQ(r.seconds, c.seconds);
    EXPECT_EQ(r.microseconds, c.microseconds);
  }
}

// Wine has GetSystemTimePreciseAsFileTime, so the engine gets a clock that
// moves by the microsecond rather than by the timer tick; it agrees with the
// C library's time() and never goes back between two readings.
TEST(UuidPlatformWin32, TheClockIsThePreciseSystemTime) {
  EXPECT_TRUE(PreciseClock());
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  Reading last = ReadClock();
  EXPECT_GE(last.seconds, before - 1);
  std::set<int32_t> microseconds;
  for (int i = 0; i < 100000 && microseconds.size() < 50; ++i) {
    const Reading now = ReadClock();
    ASSERT_GE(now.microseconds, 0);
    ASSERT_LT(now.microseconds, 1000000);
    ASSERT_TRUE(now.seconds > last.seconds ||
                (now.seconds == last.seconds && now.microseconds >= last.microseconds));
    if (now.seconds == last.seconds) microseconds.insert(now.microseconds);
    last = now;
  }
  EXPECT_LE(last.seconds, static_cast<int64_t>(std::time(nullptr)) + 1);
  // A tick-bound clock gives one reading a millisecond or more.
  EXPECT_GE(microseconds.size(), 50u) << "the clock moves by the tick";
}

TEST(UuidPlatformWin32, TheRandomSourceIsTheSystemGeneratorAndFillsEveryByte) {
  EXPECT_EQ(OpenRandom(), 0);
  // Three reads of 64 bytes: each fully written (a byte left at its fill
  // value in all three is a byte never written), and no two alike.
  unsigned char reads[3][64];
  std::memset(reads, 0xA5, sizeof reads);
  for (auto &read : reads) ASSERT_EQ(ReadRandom(0, read, sizeof read), 64);
  EXPECT_NE(std::memcmp(reads[0], reads[1], 64), 0);
  EXPECT_NE(std::memcmp(reads[1], reads[2], 64), 0);
  for (int i = 0; i < 64; ++i) {
    EXPECT_FALSE(reads[0][i] == 0xA5 && reads[1][i] == 0xA5 && reads[2][i] == 0xA5) << i;
  }
  // The engine opens it like the random device elsewhere.
  EXPECT_EQ(vhtest::RandomSource(), 0);
}

}  // namespace
}  // namespace uuid_platform
}  // namespace vh
