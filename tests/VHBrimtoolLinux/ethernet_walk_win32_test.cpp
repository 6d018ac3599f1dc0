// The Windows interface walk over adapter lists laid out as
// GetAdaptersAddresses gives them: which adapters and addresses count, in
// which order, and which six bytes each gives.
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h first: iphlpapi.h needs its types.
#include <iphlpapi.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "ethernet_walk_win32.h"

namespace {

using Bytes = std::array<unsigned char, 6>;

// An adapter list made of records that point at each other, as Windows
// hands it out.
class AdapterList {
 public:
  // An adapter with `ipv4` IPv4 and `ipv6` IPv6 unicast addresses (IPv6 first).
  AdapterList &Add(ULONG type, std::vector<unsigned char> hardware, int ipv4, int ipv6 = 0,
                   IF_OPER_STATUS status = IfOperStatusUp) {
    IP_ADAPTER_ADDRESSES_LH &a = adapters_.emplace_back();
    std::memset(&a, 0, sizeof a);
    a.Length = sizeof a;
    a.IfType = type;
    a.OperStatus = status;
    a.PhysicalAddressLength = static_cast<ULONG>(hardware.size());
    std::memcpy(a.PhysicalAddress, hardware.data(), hardware.size());
    IP_ADAPTER_UNICAST_ADDRESS_LH **next = &a.FirstUnicastAddress;
    for (int i = 0; i < ipv6 + ipv4; ++i) {
      IP_ADAPTER_UNICAST_ADDRESS_LH &u = unicast_.emplace_back();
      std::memset(&u, 0, sizeof u);
      if (i < ipv6) {
        sockaddr_in6 &in6 = v6_.emplace_back();
        std::memset(&in6, 0, sizeof in6);
        in6.sin6_family = AF_INET6;
        u.Address.lpSockaddr = reinterpret_cast<SOCKADDR *>(&in6);
      } else {
        sockaddr_in &in = v4_.emplace_back();
        std::memset(&in, 0, sizeof in);
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(0x0A000001u + static_cast<u_long>(i));
        u.Address.lpSockaddr = reinterpret_cast<SOCKADDR *>(&in);
      }
      *next = &u;
      next = &u.Next;
    }
    if (adapters_.size() > 1) adapters_[adapters_.size() - 2].Next = &a;
    return *this;
  }
  const IP_ADAPTER_ADDRESSES_LH *First() const {
    return adapters_.empty() ? nullptr : &adapters_.front();
  }

 private:
  std::deque<IP_ADAPTER_ADDRESSES_LH> adapters_;  // deque: records never move
  std::deque<IP_ADAPTER_UNICAST_ADDRESS_LH> unicast_;
  std::deque<sockaddr_in> v4_;
  std::deque<sockaddr_in6> v6_;
};

// Positions 1 to count, each position's six bytes.
std::vector<Bytes> Everything(const AdapterList &list) {
  ethernet::WalkResult counted;
  ethernet::WalkAdapters(list.First(), 0, counted);
  EXPECT_FALSE(counted.matched);
  std::vector<Bytes> found;
  for (RBInteger id = 1; id <= counted.count; ++id) {
    ethernet::WalkResult one;
    ethernet::WalkAdapters(list.First(), id, one);
    EXPECT_TRUE(one.matched) << id;
    EXPECT_EQ(one.count, id);
    Bytes b{};
    std::memcpy(b.data(), one.address, 6);
    found.push_back(b);
  }
  ethernet::WalkResult beyond;
  ethernet::WalkAdapters(list.First(), counted.count + 1, beyond);
  EXPECT_FALSE(beyond.matched);
  return found;
}

TEST(EthernetWalkWin32, EveryIPv4AddressOfAnAdapterButLoopbackCountsWithOrWithoutHardwareAddress) {
  const std::vector<unsigned char> card = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  AdapterList list;
  list.Add(IF_TYPE_SOFTWARE_LOOPBACK, {}, 1)                  // never
      .Add(IF_TYPE_ETHERNET_CSMACD, card, 2, 1)                // twice, IPv6 not
      .Add(IF_TYPE_PROP_VIRTUAL, {}, 1)                        // a VPN's tunnel: zeros
      .Add(IF_TYPE_ETHERNET_CSMACD, {0xA2, 0xBC, 0xDE}, 1, 0, IfOperStatusDown)  // down, short
      .Add(IF_TYPE_TUNNEL, {1, 2, 3, 4, 5, 6, 7, 8}, 1)        // first six of eight
      .Add(IF_TYPE_IEEE80211, {9, 9, 9, 9, 9, 9}, 0, 2);       // IPv6 only: never
  const std::vector<Bytes> expected = {
      {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E},
      {0, 0, 0, 0, 0, 0},                   {0xA2, 0xBC, 0xDE, 0, 0, 0},
      {1, 2, 3, 4, 5, 6},
  };
  EXPECT_EQ(Everything(list), expected);
  EXPECT_TRUE(Everything(AdapterList()).empty()) << "no adapters";
}

}  // namespace
