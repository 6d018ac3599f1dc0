// VornhaldBitwiseModule called from several threads at once, each on blocks
// of its own, right after a start: the threads meet on the empty conversion
// cache and then share it. Built into a program of its own, labelled
// "threads", which the ThreadSanitizer tier runs.
#include <algorithm>

#include "brimtool3_fixture.h"
#include "run_together.h"
#include "VHBrimtool3/declarations.h"

namespace vhtest {
namespace {

using Bytes = std::vector<uint8_t>;

typedef void (*BitFn)(REALobject, RBInteger);
typedef RBBoolean (*TestFn)(REALobject, RBInteger);
typedef void (*CopyFn)(REALobject, RBInteger, RBInteger, REALobject, RBInteger, RBInteger,
                       RBInteger);
typedef RBBoolean (*CompareFn)(REALobject, RBInteger, RBInteger, REALobject, RBInteger, RBInteger,
                               RBInteger);

constexpr int kThreads = 8;
constexpr int kRounds = 400;
constexpr size_t kBlockBytes = 64;
constexpr RBInteger kRunBits = 400;
constexpr RBInteger kRunShift = 3;

int Bit(const Bytes &bytes, RBInteger n) {
  return bytes[static_cast<size_t>(n >> 3)] >> (7 - (n & 7)) & 1;
}

TEST(BitMethodThreads, SeparateBlocksFromSeveralThreadsRightAfterAStart) {
  standin::Host &host = standin::Host::Get();
  host.Reset();
  standin::PluginLibrary plugin(standin::PluginPath("VHBrimtool3"));
  ASSERT_TRUE(plugin.Loaded()) << plugin.Error();
  ASSERT_TRUE(plugin.Main());
  const auto set = host.FunctionAs<BitFn>(kBitwise, vh3::kBitSet);
  const auto clr = host.FunctionAs<BitFn>(kBitwise, vh3::kBitClr);
  const auto tst = host.FunctionAs<TestFn>(
      kBitwise, vh3::kBitTst);
  const auto copy = host.FunctionAs<CopyFn>(
      kBitwise,
      vh3::kCopyBitsTo);
  const auto compare = host.FunctionAs<CompareFn>(
      kBitwise,
      vh3::kCompareBits);
  ASSERT_TRUE(set && clr && tst && copy && compare);

  std::vector<REALobject> data, copies;
  for (int t = 0; t < kThreads; ++t) {
    data.push_back(host.NewMemoryBlock(Bytes(kBlockBytes, 0)));
    copies.push_back(host.NewMemoryBlock(Bytes(kBlockBytes, 0)));
  }
  host.ClearLog();

  // Each thread sets and clears bits of its own block, reads them back, and
  // copies and compares a shifted run into its second block after every change.
  std::vector<int> wrongReads(kThreads, 0), unequalRuns(kThreads, 0);
  RunTogether(kThreads, [&](int t) {
    const size_t i = static_cast<size_t>(t);
    for (int r = 0; r < kRounds; ++r) {
      const RBInteger bit = (r * 37 + t * 11) % kRunBits;
      const bool setIt = r % 3 != 2;
      (setIt ? set : clr)(data[i], bit);
      if (tst(data[i], bit) != (setIt ? 1 : 0)) ++wrongReads[i];
      copy(data[i], 0, 0, copies[i], 0, kRunShift, kRunBits);
      if (!compare(data[i], 0, 0, copies[i], 0, kRunShift, kRunBits)) ++unequalRuns[i];
    }
  });

  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(::testing::Message() << "thread " << t);
    const size_t i = static_cast<size_t>(t);
    EXPECT_EQ(wrongReads[i], 0);
    EXPECT_EQ(unequalRuns[i], 0);
    // Replay the thread's changes alone.
    Bytes expected(kBlockBytes, 0);
    for (int r = 0; r < kRounds; ++r) {
      const RBInteger bit = (r * 37 + t * 11) % kRunBits;
      const uint8_t mask = static_cast<uint8_t>(0x80u >> (bit & 7));
      uint8_t &byte = expected[static_cast<size_t>(bit >> 3)];
      byte = static_cast<uint8_t>(r % 3 != 2 ? byte | mask : byte & ~mask);
    }
    EXPECT_EQ(host.Bytes(data[i]), expected);
    const Bytes &copied = host.Bytes(copies[i]);
    for (RBInteger n = 0; n < static_cast<RBInteger>(kBlockBytes * 8); ++n) {
      const bool inRun = n >= kRunShift && n < kRunShift + kRunBits;
      ASSERT_EQ(Bit(copied, n), inRun ? Bit(expected, n - kRunShift) : 0) << "bit " << n;
    }
  }
  // Every thread that found the cache empty asked for the method; none asked twice.
  const auto &log = host.Log();
  const auto loads = std::count_if(log.begin(), log.end(), [](const std::string &line) {
    return line.rfind("REALLoadObjectMethod(", 0) == 0;
  });
  EXPECT_GE(loads, 1);
  EXPECT_LE(loads, kThreads);

  host.ReleaseTestObjects();
  EXPECT_EQ(host.AccountingErrors(), std::vector<std::string>());
}

}  // namespace
}  // namespace vhtest
