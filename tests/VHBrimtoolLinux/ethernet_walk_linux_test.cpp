// VornhaldEthernetUtilities against the real kernel. Each case runs in a
// child process inside a network namespace of its own, set up with ip(8);
// the machine's own network is never touched.
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "brimtoollinux_fixture.h"

namespace vhtest {
namespace {

using Strings = std::vector<std::string>;
constexpr const char *kNull = "(null)";

// SetUp loads and starts the library in the parent. A forked child inherits the library, the host
// and both method pointers, so the test bodies can use Count and At at once inside their new
// namespace.
class Ethernet : public BrimtoolLinux {
 protected:
  void SetUp() override {
    BrimtoolLinux::SetUp();
    Start();
    count_ = Method<GetCountFn>(kEthernet, kGetCount);
    address_ = Method<GetAddressFn>(kEthernet, kGetAddress);
  }

  // Each call must leave the process's descriptors as it found them.
  RBInteger Count() {
    // The number of open descriptors is compared before and after the call, so a socket left open
    // on any path through the library shows up, including the paths that end in null.
    const size_t open = OpenDescriptors().size();
    const RBInteger n = count_();
    EXPECT_EQ(OpenDescriptors().size(), open) << "GetEthernetAddressCount left a descriptor open";
    return n;
  }
  std::string At(RBInteger id) {
    const size_t open = OpenDescriptors().size();
    host().ClearLog();
    REALstring text = address_(id);
    EXPECT_EQ(OpenDescriptors().size(), open) << "GetEthernetAddress(" << id << ") left a descriptor open";
    if (!text) {
      EXPECT_EQ(host().Log(), Strings()) << "GetEthernetAddress(" << id << ")";
      return kNull;
    }
    const std::string bytes = host().Bytes(text);
    EXPECT_EQ(host().Log(), Strings{"REALBuildString(\"" + bytes + "\", 17) -> " + host().Name(text)});
    // The builder is called with bytes and a length alone, so the string carries no encoding.
    EXPECT_EQ(host().Encoding(text), std::nullopt);
    host().Release(text);
    return bytes;
  }
  // Every position from -1 to count + 1.
  Strings All(RBInteger count) {
    Strings all;
    for (RBInteger id = -1; id <= count + 1; ++id) all.push_back(At(id));
    return all;
  }

  GetCountFn count_ = nullptr;
  GetAddressFn address_ = nullptr;
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and in a helper it
// would leave the test running. It also belongs before RunInChild, since a skip inside the child
// would not mark the parent's test as skipped.
#define NEEDS_ROOT() \
  if (!CanMakeNamespaces()) GTEST_SKIP() << "needs root for network namespaces"

// A veth pair; the first name gets `address`, the peer a fixed other one.
void Pair(const std::string &name, const std::string &peer, const std::string &address) {
  // A veth link comes as two interfaces, and both ends stay in the child's namespace. The tests
  // give the peer no IPv4 address, so it never adds to a count.
  ASSERT_NO_FATAL_FAILURE(Ip("link add name " + name + " type veth peer name " + peer));
  ASSERT_NO_FATAL_FAILURE(Ip("link set dev " + name + " address " + address));
  ASSERT_NO_FATAL_FAILURE(Ip("link set dev " + peer + " address 02:00:00:00:00:ff"));
}

TEST_F(Ethernet, NoInterfaceWithAnIPv4AddressBesidesLoopbackGivesNone) {
  NEEDS_ROOT();
  struct Case {
    const char *what;
    Strings commands;
  };
  const Case cases[] = {
      {"an empty namespace", {}},
      {"loopback only", {"link set lo up"}},
      {"interfaces up without IPv4",
       {"link set lo up", "link add name na type veth peer name nb", "link set dev na up",
        "link set dev nb up", "-6 addr add fd00::1/64 dev na"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A child for each case means a fresh namespace for each, with no links or addresses left by
    // the case before.
    RunInChild([&] {
      ASSERT_NO_FATAL_FAILURE(EnterNewNetworkNamespace());
      for (const auto &command : c.commands) ASSERT_NO_FATAL_FAILURE(Ip(command));
      EXPECT_EQ(Count(), 0);
      EXPECT_EQ(All(0), (Strings{kNull, kNull, kNull}));
    });
  }
}

TEST_F(Ethernet, EachIPv4AddressCountsInListOrderUpOrDownWithOrWithoutHardwareAddress) {
  NEEDS_ROOT();
  RunInChild([&] {
    ASSERT_NO_FATAL_FAILURE(EnterNewNetworkNamespace());
    ASSERT_NO_FATAL_FAILURE(Ip("link set lo up"));
    // Two addresses on an interface that is up: counted twice.
    ASSERT_NO_FATAL_FAILURE(Pair("ga", "gb", "00:1a:2b:3c:4d:5e"));
    ASSERT_NO_FATAL_FAILURE(Ip("addr add 10.200.1.1/24 dev ga"));
    ASSERT_NO_FATAL_FAILURE(Ip("addr add 10.200.1.2/24 dev ga"));
    ASSERT_NO_FATAL_FAILURE(Ip("link set dev ga up"));
    ASSERT_NO_FATAL_FAILURE(Ip("link set dev gb up"));
    // An address on an interface that is down: still listed, still counted.
    ASSERT_NO_FATAL_FAILURE(Pair("da", "db", "a2:bc:de:f0:09:87"));
    ASSERT_NO_FATAL_FAILURE(Ip("addr add 10.200.2.1/24 dev da"));
    // A VPN's tunnel (no hardware address; the request reports family
    // ARPHRD_NONE): counted, with six zero bytes.
    ASSERT_NO_FATAL_FAILURE(Ip("tuntap add dev tn mode tun"));
    ASSERT_NO_FATAL_FAILURE(Ip("addr add 10.200.3.1/24 dev tn"));
    ASSERT_NO_FATAL_FAILURE(Ip("link set dev tn up"));

    // Two addresses on ga, one on da and one on tn make 4; the loopback's own address is left out.
    // A wrong count stops the body here, because the positions read next depend on it.
    ASSERT_EQ(Count(), 4);
    EXPECT_EQ(All(4), (Strings{kNull, kNull, "00 1A 2B 3C 4D 5E", "00 1A 2B 3C 4D 5E",
                               "A2 BC DE F0 09 87", "00 00 00 00 00 00", kNull}));
  });
}

TEST_F(Ethernet, OnlyTheFirst32ListEntriesAreExamined) {
  NEEDS_ROOT();
  RunInChild([&] {
    ASSERT_NO_FATAL_FAILURE(EnterNewNetworkNamespace());
    ASSERT_NO_FATAL_FAILURE(Pair("ma", "mb", "02:00:00:00:00:01"));
    ASSERT_NO_FATAL_FAILURE(Pair("mc", "md", "02:00:00:00:00:02"));
    // The loopback is left down in this namespace, so it has no address and takes none of the 32
    // places.
    for (int i = 1; i <= 20; ++i) {
      ASSERT_NO_FATAL_FAILURE(Ip("addr add 10.201.0." + std::to_string(i) + "/24 dev ma"));
      ASSERT_NO_FATAL_FAILURE(Ip("addr add 10.202.0." + std::to_string(i) + "/24 dev mc"));
    }
    // 40 entries listed: 20 of ma, then 20 of mc; the walk sees 20 + 12.
    ASSERT_EQ(Count(), 32);
    // Position 20 is the last of ma's addresses, 21 the first of mc's and 32 the twelfth of mc's.
    // The thirteenth is in the kernel's list but beyond the walk, so position 33 is null.
    EXPECT_EQ(At(20), "02 00 00 00 00 01");
    EXPECT_EQ(At(21), "02 00 00 00 00 02");
    EXPECT_EQ(At(32), "02 00 00 00 00 02");
    EXPECT_EQ(At(33), kNull);
  });
}

TEST_F(Ethernet, ARefusedRequestPassesOverWhatItConcerns) {
  NEEDS_ROOT();
  struct Case {
    const char *what;
    unsigned long request;
    std::string name;
    RBInteger count;
    std::string first;  // position 1; position 2 is then always empty
  };
  // A refused request drops the interface, and later ones move up: without ra, rb's address ending
  // in 0B stands at position 1. This differs from a tunnel, whose request succeeds and which
  // counts with zero bytes. A refused list request gives 0, not the -1 of a missing socket.
  const Case cases[] = {
      {"list request", SIOCGIFCONF, "", 0, kNull},
      {"flags request for ra", SIOCGIFFLAGS, "ra", 1, "02 00 00 00 00 0B"},
      {"hardware-address request for ra", SIOCGIFHWADDR, "ra", 1, "02 00 00 00 00 0B"},
      {"hardware-address request for rb", SIOCGIFHWADDR, "rb", 1, "02 00 00 00 00 0A"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RunInChild([&] {
      ASSERT_NO_FATAL_FAILURE(EnterNewNetworkNamespace());
      ASSERT_NO_FATAL_FAILURE(Pair("ra", "rp", "02:00:00:00:00:0a"));
      ASSERT_NO_FATAL_FAILURE(Pair("rb", "rq", "02:00:00:00:00:0b"));
      ASSERT_NO_FATAL_FAILURE(Ip("addr add 10.203.0.1/24 dev ra"));
      ASSERT_NO_FATAL_FAILURE(Ip("addr add 10.203.1.1/24 dev rb"));
      // Both interfaces must count while requests still succeed, or a lower count afterwards would
      // prove nothing about the refusal.
      ASSERT_EQ(Count(), 2);
      FailIoctl(c.request, EPERM, c.name);
      EXPECT_EQ(Count(), c.count);
      EXPECT_EQ(At(1), c.first);
      EXPECT_EQ(At(2), kNull);
      RealIoctl();
    });
  }
}

TEST_F(Ethernet, WithoutBuilderTheCountStillWorksAndAddressesAreNull) {
  NEEDS_ROOT();
  RunInChild([&] {
    ASSERT_NO_FATAL_FAILURE(EnterNewNetworkNamespace());
    ASSERT_NO_FATAL_FAILURE(Pair("wa", "wb", "00:1a:2b:3c:4d:5e"));
    ASSERT_NO_FATAL_FAILURE(Ip("addr add 10.204.0.1/24 dev wa"));
    host().Forget("REALBuildString");
    // Running the entry point again makes the library replace the builder it kept in SetUp, now
    // with null. This happens in the child, so the parent's copy of the library and host is
    // unchanged.
    ASSERT_TRUE(plugin_->Main());
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(At(1), kNull);
  });
}

// Lowering a soft limit needs no privilege and no namespace is made, so this test also runs
// without root.
TEST_F(Ethernet, WithoutASocketCountIsMinusOneAndAddressesAreNull) {
  RunInChild([&] {
    const auto before = OpenDescriptors();
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The map is ordered by descriptor, so its last key is the highest one open. If that is 5, the
    // limit becomes 21 and descriptors 0 to 20 are allowed, which keeps the filling loop short
    // whatever the machine's own limit is.
    limit.rlim_cur = before.rbegin()->first + 16;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    // Use up every descriptor the limit allows.
    std::vector<int> filler;
    for (int fd; (fd = dup(0)) != -1;) filler.push_back(fd);
    // dup also fails when descriptor 0 is closed; checking for EMFILE makes sure the table is
    // really full.
    ASSERT_EQ(errno, EMFILE);

    // The method is called directly and its results are kept for later, because Count and At list
    // /proc/self/fd, which itself needs a free descriptor. The checks wait until the fillers are
    // closed.
    const RBInteger count = count_();
    host().ClearLog();
    const REALstring text = address_(1);
    const Strings log = host().Log();

    for (int fd : filler) close(fd);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(log, Strings());
    // Whole maps are compared, so a descriptor that was closed or now points elsewhere is noticed
    // as well as one left open.
    EXPECT_EQ(OpenDescriptors(), before);
  });
}

}  // namespace
}  // namespace vhtest
