// VornhaldEthernetUtilities in the macOS build, over getifaddrs: the
// loader's stand-in hands the Mach-O a scripted interface list in macOS's
// own record layouts and records every getifaddrs and freeifaddrs.
#include "brimtoollinux_fixture.h"

namespace vhtest {
namespace {

using Strings = std::vector<std::string>;
using macos_libsystem::IfEntry;
// Stands for a null result, so that nulls and address texts can be compared in one list.
constexpr const char *kNull = "(null)";
constexpr unsigned kUp = macos_libsystem::kIffUp;
constexpr unsigned kLoopback = macos_libsystem::kIffLoopback;

// The address may have any length, including none; the cases use this for tunnels and for hardware
// addresses that are not six bytes long.
IfEntry Link(const std::string &name, unsigned flags, std::vector<uint8_t> address) {
  return {name, flags, IfEntry::kLink, std::move(address)};
}
IfEntry Inet(const std::string &name, unsigned flags, std::vector<uint8_t> address) {
  return {name, flags, IfEntry::kInet, std::move(address)};
}
// The address is fixed at fe80::1, because the cases depend on the entry's family and not on its
// value.
IfEntry Inet6(const std::string &name, unsigned flags) {
  return {name, flags, IfEntry::kInet6, {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
}

// Starts the library once per test and calls its two methods through Count and At, which also
// check the list handling and the host's log. Tests that expect getifaddrs to fail have to call
// count_ and address_ directly, since the wrappers insist on a list being taken and freed.
class MachOEthernet : public BrimtoolLinux {
 protected:
  void SetUp() override {
    BrimtoolLinux::SetUp();
    Start();
    count_ = Method<GetCountFn>(kEthernet, kGetCount);
    address_ = Method<GetAddressFn>(kEthernet, kGetAddress);
  }

  // Every call takes one list and frees exactly that list.
  void ExpectOneListTakenAndFreed(const std::string &call) {
    const Strings calls = macos_libsystem::InterfaceCalls();
    // seen_ is the number of recorded calls already checked. One call of the library must add
    // exactly two: with seen_ at 4, entry 4 is the getifaddrs and entry 5 the freeifaddrs.
    ASSERT_EQ(calls.size(), seen_ + 2) << call;
    const std::string taken = calls[seen_];
    const std::string freed = calls[seen_ + 1];
    ASSERT_EQ(taken.rfind("getifaddrs -> list ", 0), 0u) << call << ": " << taken;
    const std::string list = taken.substr(std::string("getifaddrs -> ").size());
    // A free of NULL is accepted here too, so it is the count of live lists below that shows
    // nothing is still held.
    EXPECT_TRUE(freed == "freeifaddrs(" + list + ")" || freed == "freeifaddrs(NULL)")
        << call << ": " << freed;
    EXPECT_EQ(macos_libsystem::LiveInterfaceLists(), 0) << call;
    seen_ = calls.size();
  }

  RBInteger Count() {
    const RBInteger n = count_();
    ExpectOneListTakenAndFreed("GetEthernetAddressCount");
    return n;
  }
  std::string At(RBInteger id) {
    // The log is cleared first so that it holds just what this one call asks of the host.
    host().ClearLog();
    REALstring text = address_(id);
    ExpectOneListTakenAndFreed("GetEthernetAddress(" + std::to_string(id) + ")");
    if (!text) {
      // A null result must come without a call to the builder, not from a builder that returned
      // null.
      EXPECT_EQ(host().Log(), Strings()) << "GetEthernetAddress(" << id << ")";
      return kNull;
    }
    const std::string bytes = host().Bytes(text);
    // Six bytes as two hexadecimal digits each, with five spaces between them, give 6 * 2 + 5 = 17
    // characters.
    EXPECT_EQ(host().Log(), Strings{"REALBuildString(\"" + bytes + "\", 17) -> " + host().Name(text)});
    host().Release(text);
    return bytes;
  }

  GetCountFn count_ = nullptr;
  GetAddressFn address_ = nullptr;
  size_t seen_ = 0;
};

TEST_F(MachOEthernet, EachIPv4AddressOfAnInterfaceButLoopbackCountsInListOrder) {
  const std::vector<uint8_t> en0 = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  const std::vector<uint8_t> en1 = {0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0xf5};
  struct Case {
    const char *what;
    std::vector<IfEntry> list;
    Strings addresses;  // positions 1 to count
  };
  // The IPv4 entries decide the count and the order, and link entries are matched to them by full
  // name. In the second case en0 has two IPv4 entries and en1 one, so the count is 3 and positions
  // 1 and 2 both give en0's address.
  const Case cases[] = {
      {"no interfaces", {}, {}},
      {"two IPv4 addresses on one interface count twice",
       {Link("en0", kUp, en0), Inet("en0", kUp, {10, 0, 0, 1}), Inet("en0", kUp, {10, 0, 0, 2}),
        Link("en1", kUp, en1), Inet("en1", kUp, {10, 0, 1, 1})},
       {"00 1A 2B 3C 4D 5E", "00 1A 2B 3C 4D 5E", "A0 B1 C2 D3 E4 F5"}},
      {"the order of the IPv4 entries, wherever the link entries stand",
       {Inet("en1", kUp, {10, 0, 1, 1}), Inet("en0", kUp, {10, 0, 0, 1}), Link("en0", kUp, en0),
        Link("en1", kUp, en1)},
       {"A0 B1 C2 D3 E4 F5", "00 1A 2B 3C 4D 5E"}},
      {"loopback skipped, a down interface counted",
       {Link("lo0", kUp | kLoopback, {}), Inet("lo0", kUp | kLoopback, {127, 0, 0, 1}),
        Link("en0", 0, en0), Inet("en0", 0, {10, 0, 0, 1})},
       {"00 1A 2B 3C 4D 5E"}},
      {"a loopback interface with a hardware address is still skipped",
       {Link("lo1", kLoopback, en1), Inet("lo1", kLoopback, {127, 0, 0, 2})},
       {}},
      {"no link entry, or an empty one (a tunnel), counts with six zero bytes",
       {Inet("utun0", kUp, {10, 8, 0, 1}), Link("gif0", kUp, {}), Inet("gif0", kUp, {10, 9, 0, 1}),
        Link("en0", kUp, en0), Inet("en0", kUp, {10, 0, 0, 1})},
       {"00 00 00 00 00 00", "00 00 00 00 00 00", "00 1A 2B 3C 4D 5E"}},
      {"an interface with only IPv6 does not count",
       {Link("en2", kUp, en1), Inet6("en2", kUp), Link("en0", kUp, en0), Inet6("en0", kUp),
        Inet("en0", kUp, {10, 0, 0, 1})},
       {"00 1A 2B 3C 4D 5E"}},
      {"a shorter hardware address zero-padded, a longer one cut to six bytes",
       {Link("ib0", kUp, {0xab, 0xcd, 0xef}), Inet("ib0", kUp, {10, 0, 2, 1}),
        Link("fw0", kUp, {1, 2, 3, 4, 5, 6, 7, 8}), Inet("fw0", kUp, {10, 0, 3, 1})},
       {"AB CD EF 00 00 00", "01 02 03 04 05 06"}},
      {"a link entry of another name does not lend its address",
       {Link("en0", kUp, en0), Inet("en00", kUp, {10, 0, 0, 1}), Inet("en", kUp, {10, 0, 0, 2})},
       {"00 00 00 00 00 00", "00 00 00 00 00 00"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new script does not clear the record of calls, so seen_ runs on from case to case and must
    // not be reset here.
    macos_libsystem::ScriptInterfaces(c.list);
    const RBInteger count = Count();
    // This has to stop the test on a mismatch, because the range of positions read below is built
    // from the count.
    ASSERT_EQ(count, static_cast<RBInteger>(c.addresses.size()));
    Strings all;
    // With a count of 3 the positions are -1, 0, 1, 2, 3 and 4: two nulls, three addresses and a
    // final null. Positions start at 1, so 0 is as empty as -1.
    for (RBInteger id = -1; id <= count + 1; ++id) all.push_back(At(id));
    Strings expected = {kNull, kNull};
    expected.insert(expected.end(), c.addresses.begin(), c.addresses.end());
    expected.push_back(kNull);
    EXPECT_EQ(all, expected) << "positions -1 to count + 1";
  }
}

TEST_F(MachOEthernet, WhenGetifaddrsFailsCountIsMinusOneAndAddressesAreNull) {
  macos_libsystem::ScriptInterfaces({Link("en0", kUp, {1, 2, 3, 4, 5, 6}),
                                     Inet("en0", kUp, {10, 0, 0, 1})});
  macos_libsystem::FailGetifaddrs();
  // Minus one tells a failed read apart from a machine without addresses, which gives 0.
  EXPECT_EQ(count_(), -1);
  host().ClearLog();
  EXPECT_EQ(address_(1), nullptr);
  // Position 0 can never hold an address, yet the record below expects a third getifaddrs: the
  // list is requested before the position is ruled out.
  EXPECT_EQ(address_(0), nullptr);
  EXPECT_EQ(host().Log(), Strings());
  // Nothing was handed out, so nothing is freed.
  EXPECT_EQ(macos_libsystem::InterfaceCalls(),
            (Strings{"getifaddrs -> -1", "getifaddrs -> -1", "getifaddrs -> -1"}));

  // The next list that can be read is read.
  macos_libsystem::ScriptInterfaces({Link("en0", kUp, {1, 2, 3, 4, 5, 6}),
                                     Inet("en0", kUp, {10, 0, 0, 1})});
  // The three failed calls left one entry each and no free, so checking in pairs resumes at index
  // 3.
  seen_ = 3;
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(At(1), "01 02 03 04 05 06");
}

TEST_F(MachOEthernet, WithoutBuilderTheCountStillWorksAndAddressesAreNull) {
  host().Forget("REALBuildString");
  // The builder found by the start in SetUp is still in use until another start looks it up and
  // gets null. The two method pointers stay valid, because the library is not reloaded.
  Start();
  macos_libsystem::ScriptInterfaces({Link("en0", kUp, {1, 2, 3, 4, 5, 6}),
                                     Inet("en0", kUp, {10, 0, 0, 1})});
  EXPECT_EQ(Count(), 1);
  // At also checks that the list was taken and freed, which holds here although no text can be
  // made from it.
  EXPECT_EQ(At(1), kNull);
}

}  // namespace
}  // namespace vhtest
