// VHBrimtoolLinux called from several threads at once, as Xojo's preemptive
// threads call it: every UUID stays unique and every answer whole. Built
// into a program of its own, labelled "threads", which the ThreadSanitizer
// tier runs.
#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "brimtoollinux_fixture.h"
#include "run_together.h"

namespace vhtest {
namespace {

constexpr int kThreads = 8;

using Uuid = std::pair<uint64_t, uint64_t>;

Uuid Read(const unsigned char *bytes) {
  Uuid u;
  std::memcpy(&u.first, bytes, 8);
  std::memcpy(&u.second, bytes + 8, 8);
  return u;
}

TEST_F(BrimtoolLinux, ThreadsMakingUuidsAtOnceNeverRepeatOne) {
  // Every thread starts on the engine's first use: node, clock sequence and
  // device are drawn while the others wait for them.
  std::vector<std::vector<Uuid>> made(kThreads);
  RunTogether(kThreads, [&](int t) {
    auto &mine = made[static_cast<size_t>(t)];
    mine.resize(VH_THREAD_UUID_COUNT);
    for (Uuid &u : mine) {
      unsigned char bytes[16];
      uuid_.generateTime(bytes);
      u = Read(bytes);
    }
  });

  std::vector<Uuid> all;
  for (const auto &mine : made) all.insert(all.end(), mine.begin(), mine.end());
  ASSERT_EQ(all.size(), size_t{kThreads} * VH_THREAD_UUID_COUNT);
  // One process: one node and one clock sequence (bytes 8 to 15) for all.
  std::set<uint64_t> tails;
  for (const Uuid &u : all) tails.insert(u.second);
  EXPECT_EQ(tails.size(), 1u);
  std::sort(all.begin(), all.end());
  const auto repeat = std::adjacent_find(all.begin(), all.end());
  EXPECT_TRUE(repeat == all.end()) << "a UUID was made twice, at sorted position "
                                   << (repeat - all.begin()) << " of " << all.size();
}

// GenerateGUID and both Ethernet methods through the host from every thread
// right after the start, while the host's string builder is shared.
class PluginThreads : public BrimtoolLinux {
 protected:
  void SetUp() override {
    BrimtoolLinux::SetUp();
    Start();
    generate_ = Method<GenerateGUIDFn>(kGUID, kGenerateGUID);
    count_ = Method<GetCountFn>(kEthernet, kGetCount);
    address_ = Method<GetAddressFn>(kEthernet, kGetAddress);
  }

  // What each thread saw; the host's strings are read and released by the
  // test's thread once all have finished.
  struct Seen {
    std::vector<REALstring> guids;
    std::vector<RBInteger> counts;
    std::vector<REALstring> addresses;
  };

  void CallFromEveryThread() {
    const RBInteger count = count_();
    ASSERT_GE(count, 0);
    std::vector<std::string> expected;
    for (RBInteger id = 1; id <= count; ++id) {
      REALstring text = address_(id);
      expected.push_back(host().Bytes(text));
      host().Release(text);
    }

    constexpr int kCalls = 250;
    std::vector<Seen> seen(kThreads);
    RunTogether(kThreads, [&](int t) {
      Seen &mine = seen[static_cast<size_t>(t)];
      for (int i = 0; i < kCalls; ++i) {
        mine.guids.push_back(generate_(i % 2));
        mine.counts.push_back(count_());
        if (count > 0) mine.addresses.push_back(address_(1 + i % count));
      }
    });

    std::set<std::string> digits;
    for (const Seen &mine : seen) {
      for (size_t i = 0; i < mine.guids.size(); ++i) {
        std::string text = host().Bytes(mine.guids[i]);
        EXPECT_EQ(text.size(), i % 2 ? 36u : 32u) << text;
        text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
        EXPECT_TRUE(digits.insert(text).second) << "repeated " << text;
        host().Release(mine.guids[i]);
      }
      for (RBInteger c : mine.counts) EXPECT_EQ(c, count);
      for (size_t i = 0; i < mine.addresses.size(); ++i) {
        EXPECT_EQ(host().Bytes(mine.addresses[i]), expected[i % expected.size()]);
        host().Release(mine.addresses[i]);
      }
    }
    EXPECT_EQ(digits.size(), size_t{kThreads} * kCalls);
  }

  GenerateGUIDFn generate_ = nullptr;
  GetCountFn count_ = nullptr;
  GetAddressFn address_ = nullptr;
};

TEST_F(PluginThreads, GuidsAndAddressesThroughTheHostFromSeveralThreads) {
  if (!CanMakeNamespaces()) {
    // The machine's own interfaces, whatever they are.
    CallFromEveryThread();
    return;
  }
  // Two interfaces with known addresses, in a network namespace of its own.
  RunInChild([&] {
    ASSERT_NO_FATAL_FAILURE(EnterNewNetworkNamespace());
    ASSERT_NO_FATAL_FAILURE(Ip("link add name ta type veth peer name tb"));
    ASSERT_NO_FATAL_FAILURE(Ip("link set dev ta address 00:1a:2b:3c:4d:5e"));
    ASSERT_NO_FATAL_FAILURE(Ip("link set dev tb address a2:bc:de:f0:09:87"));
    ASSERT_NO_FATAL_FAILURE(Ip("addr add 10.200.1.1/24 dev ta"));
    ASSERT_NO_FATAL_FAILURE(Ip("addr add 10.200.1.2/24 dev tb"));
    ASSERT_EQ(count_(), 2);
    CallFromEveryThread();
  });
}

}  // namespace
}  // namespace vhtest
