// The UUID engine's version-7 and version-4 UUIDs, linked in directly, with
// its clock behind the test's interposer: many threads at once, a clock that
// stands still, steps back or swings, and forked children. Also how long a
// call waits while 16 threads make UUIDs on a frozen clock.
// Built into a program of its own, labelled "threads", which the
// ThreadSanitizer tier runs.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "interpose.h"
#include "run_together.h"
#include "uuid.h"

namespace vhtest {
namespace {

using Bytes = std::array<unsigned char, 16>;
using vh::uuid_engine::GenerateRandom;
using vh::uuid_engine::GenerateTime;
using vh::uuid_engine::GenerateUnixTime;

Bytes Make(void (*generate)(unsigned char *)) {
  Bytes b;
  generate(b.data());
  return b;
}

uint64_t Milliseconds(const Bytes &b) {
  uint64_t ms = 0;
  for (int i = 0; i < 6; ++i) ms = ms << 8 | b[static_cast<size_t>(i)];
  return ms;
}

size_t Repeats(std::vector<Bytes> all) {
  std::sort(all.begin(), all.end());
  return all.size() - static_cast<size_t>(std::unique(all.begin(), all.end()) - all.begin());
}

ClockReading Now() {
  timeval now{};
  gettimeofday(&now, nullptr);  // the real clock while none is held
  return {now.tv_sec, static_cast<int32_t>(now.tv_usec)};
}

class UuidVersions : public ::testing::Test {
 protected:
  void TearDown() override { RealClock(); }
};

// Each thread's version-7 values rise in the order it made them; no value of
// either version repeats among all the threads'.
TEST_F(UuidVersions, ThreadsMakingBothVersionsAtOnceNeverRepeatAndVersion7Rises) {
  constexpr int kThreads = 8;
  std::vector<std::vector<Bytes>> v7(kThreads), v4(kThreads);
  RunTogether(kThreads, [&](int t) {
    auto &mine7 = v7[static_cast<size_t>(t)];
    auto &mine4 = v4[static_cast<size_t>(t)];
    mine7.resize(VH_THREAD_UUID_COUNT);
    mine4.resize(VH_THREAD_UUID_COUNT);
    for (size_t i = 0; i < mine7.size(); ++i) {
      GenerateUnixTime(mine7[i].data());
      GenerateRandom(mine4[i].data());
    }
  });
  std::vector<Bytes> all;
  for (int t = 0; t < kThreads; ++t) {
    const auto &mine = v7[static_cast<size_t>(t)];
    EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end(), std::less_equal<Bytes>()) &&
                std::adjacent_find(mine.begin(), mine.end(), std::greater_equal<Bytes>()) ==
                    mine.end())
        << "thread " << t << "'s version-7 values do not rise";
    all.insert(all.end(), mine.begin(), mine.end());
    all.insert(all.end(), v4[static_cast<size_t>(t)].begin(), v4[static_cast<size_t>(t)].end());
  }
  EXPECT_EQ(Repeats(all), 0u);
  for (const auto &b : v7.front()) ASSERT_EQ(b[6] >> 4, 7);
  for (const auto &b : v4.front()) ASSERT_EQ(b[6] >> 4, 4);
}

// Whatever the clock does, each value is above the one before, and the time
// it carries stays within the calls' count of 1/4096 ms of the readings.
TEST_F(UuidVersions, Version7RisesOnAFrozenABackwardAndASwingingClock) {
  constexpr int kCalls = 5000;
  const ClockReading now = Now();
  struct Script {
    const char *name;
    std::function<void()> hold;
    int64_t lowestSecond;
    int64_t highestSecond;
  };
  const Script scripts[] = {
      {"frozen", [&] { HoldClock(now); }, now.seconds, now.seconds},
      {"ten seconds back", [&] { HoldClock({now.seconds - 10, now.microseconds}); },
       now.seconds - 10, now.seconds},
      {"swinging by a second", [&] { SwingClock(now, 1); }, now.seconds, now.seconds + 1},
  };
  Bytes last = Make(GenerateUnixTime);  // on the real clock
  for (const Script &script : scripts) {
    SCOPED_TRACE(script.name);
    script.hold();
    for (int i = 0; i < kCalls; ++i) {
      const Bytes next = Make(GenerateUnixTime);
      ASSERT_LT(last, next) << "call " << i;
      const uint64_t ms = Milliseconds(next);
      // The last value may be ahead of the held clock (the earlier scripts
      // moved it on): the bound is the highest reading plus the calls made.
      EXPECT_GE(ms, static_cast<uint64_t>(script.lowestSecond) * 1000);
      EXPECT_LE(ms, static_cast<uint64_t>(script.highestSecond + 1) * 1000 + 4 * kCalls / 4096 + 2);
      last = next;
    }
    EXPECT_GT(ClockReads(), 0);
  }
  // A thousand calls on one reading: a thousand values in order.
  HoldClock(now);
  std::vector<Bytes> tick(1000);
  for (Bytes &b : tick) b = Make(GenerateUnixTime);
  EXPECT_TRUE(std::adjacent_find(tick.begin(), tick.end(), std::greater_equal<Bytes>()) == tick.end());
}

// A child forked after its parent drew a batch of random bytes never gives
// a value of its parent's: it draws bytes of its own.
TEST_F(UuidVersions, AForkedChildNeverGivesItsParentsValuesOfEitherVersion) {
  constexpr size_t kEach = 2000;
  // The parent's batch is drawn, most of it still unused.
  const std::vector<Bytes> first = {Make(GenerateRandom), Make(GenerateUnixTime)};
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    close(pipeEnds[0]);
    std::vector<Bytes> mine;
    for (size_t i = 0; i < kEach; ++i) {
      mine.push_back(Make(GenerateRandom));
      mine.push_back(Make(GenerateUnixTime));
    }
    const size_t bytes = mine.size() * sizeof(Bytes);
    _exit(write(pipeEnds[1], mine.data(), bytes) == static_cast<ssize_t>(bytes) ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::vector<Bytes> all = first;
  for (size_t i = 0; i < kEach; ++i) {
    all.push_back(Make(GenerateRandom));
    all.push_back(Make(GenerateUnixTime));
  }
  std::vector<Bytes> children(2 * kEach);
  size_t got = 0;
  auto *into = reinterpret_cast<char *>(children.data());
  const size_t want = children.size() * sizeof(Bytes);
  while (got < want) {
    const ssize_t n = read(pipeEnds[0], into + got, want - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(got, want);
  all.insert(all.end(), children.begin(), children.end());
  EXPECT_EQ(Repeats(all), 0u);
}

// Sixteen threads making version-1 UUIDs on a clock that stands still, so
// that every tenth call waits for it before taking the next clock sequence:
// that wait holds no lock, so no call waits long for the others. Prints the
// slowest call; a call that waits a second fails.
TEST_F(UuidVersions, SixteenThreadsOnAFrozenClockNeverWaitLongForTheLock) {
  constexpr int kThreads = 16;
  const int calls = VH_THREAD_UUID_COUNT / 20;
  HoldClock(Now());
  std::vector<std::vector<Bytes>> made(kThreads);
  std::vector<double> slowest(kThreads, 0);
  RunTogether(kThreads, [&](int t) {
    auto &mine = made[static_cast<size_t>(t)];
    mine.resize(static_cast<size_t>(calls));
    double worst = 0;
    for (Bytes &b : mine) {
      const auto start = std::chrono::steady_clock::now();
      GenerateTime(b.data());
      const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
      worst = std::max(worst, took.count());
    }
    slowest[static_cast<size_t>(t)] = worst;
  });
  const double worst = *std::max_element(slowest.begin(), slowest.end());
  std::printf("16 threads x %d UUIDs on a frozen clock: slowest call %.3f ms\n", calls, worst);
  EXPECT_LT(worst, 1000.0);
  std::vector<Bytes> all;
  for (const auto &mine : made) all.insert(all.end(), mine.begin(), mine.end());
  EXPECT_EQ(Repeats(all), 0u);
}

}  // namespace
}  // namespace vhtest
