// The UUID engine inside the plugin, driven by a held clock, with a fresh
// engine (the library loaded anew) for every test.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <utility>

#include "brimtoollinux_fixture.h"

namespace vhtest {
namespace {

constexpr uint64_t kUnixEpochIn100ns = 0x01B21DD213814000ULL;

struct Made {
  std::array<unsigned char, 16> bytes;
  uint64_t timestamp;  // read straight from the packed bytes
  uint16_t clockSeq;   // 13 bits, variant removed
  int version;
  int variant;         // top two bits of byte 8
};

uint64_t Timestamp(ClockReading r, int slot) {
  return static_cast<uint64_t>(r.seconds) * 10000000 + static_cast<uint64_t>(r.microseconds) * 10 +
         static_cast<uint64_t>(slot) + kUnixEpochIn100ns;
}

class UuidEngine : public BrimtoolLinux {
 protected:
  static std::array<unsigned char, 6> Node(const Made &m) {
    std::array<unsigned char, 6> node{};
    std::memcpy(node.data(), m.bytes.data() + 10, 6);
    return node;
  }
  Made MakeOne() {
    Made m{};
    uuid_.generateTime(m.bytes.data());
    const auto &b = m.bytes;
    const uint64_t low = uint64_t{b[0]} << 24 | uint64_t{b[1]} << 16 | uint64_t{b[2]} << 8 | b[3];
    const uint64_t mid = uint64_t{b[4]} << 8 | b[5];
    const uint64_t high = uint64_t{b[6] & 0x0Fu} << 8 | b[7];
    m.timestamp = high << 48 | mid << 32 | low;
    m.version = b[6] >> 4;
    m.variant = b[8] >> 6;
    m.clockSeq = static_cast<uint16_t>((b[8] & 0x1F) << 8 | b[9]);
    EXPECT_EQ(b[8] & 0x20, 0) << "the clock sequence has 13 bits";
    return m;
  }
};

TEST_F(UuidEngine, OneMicrosecondGivesTenSlotsThenTheNextUuidWaitsForTheClock) {
  const ClockReading at{1700000000, 500000};
  const ClockReading next{1700000000, 500001};
  HoldClock(at);
  const Made first = MakeOne();
  EXPECT_EQ(first.version, 1);
  EXPECT_EQ(first.variant, 2);
  EXPECT_EQ(first.bytes[10] & 0x01, 1) << "multicast bit of the node";
  for (int slot = 0; slot < 10; ++slot) {
    const Made m = slot == 0 ? first : MakeOne();
    EXPECT_EQ(m.timestamp, Timestamp(at, slot)) << "slot " << slot;
    EXPECT_EQ(m.clockSeq, first.clockSeq);
    EXPECT_EQ(0, std::memcmp(m.bytes.data() + 10, first.bytes.data() + 10, 6));
  }

  // All ten slots used: the eleventh UUID reads the clock until it moves on
  // (three more reads of the old microsecond, then the new one).
  HoldClockThen(at, 3, next);
  const Made eleventh = MakeOne();
  EXPECT_EQ(ClockReads(), 4);
  EXPECT_EQ(eleventh.timestamp, Timestamp(next, 0));
  const Made twelfth = MakeOne();
  EXPECT_EQ(twelfth.timestamp, Timestamp(next, 1));
  EXPECT_EQ(twelfth.clockSeq, first.clockSeq);
}

TEST_F(UuidEngine, ALaterReadingStartsAgainAtSlotZero) {
  struct Case {
    ClockReading first;
    ClockReading later;
  };
  const Case cases[] = {
      {{1700000000, 500000}, {1700000000, 500001}},
      {{1700000000, 999999}, {1700000001, 0}},
      {{1234567890, 654321}, {1234567891, 123456}},
      {{1, 0}, {0x7FFFFFFF, 999999}},  // the last second a signed 32-bit clock shows
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.later.seconds << "." << c.later.microseconds);
    Load();
    HoldClock(c.first);
    const Made a = MakeOne();
    EXPECT_EQ(a.timestamp, Timestamp(c.first, 0)) << "the first UUID of a process";
    MakeOne();
    MakeOne();
    HoldClock(c.later);
    const Made b = MakeOne();
    EXPECT_EQ(b.timestamp, Timestamp(c.later, 0));
    EXPECT_EQ(b.clockSeq, a.clockSeq);
    EXPECT_EQ(b.version, 1);
  }
}

TEST_F(UuidEngine, AClockSetBackTakesTheNextClockSequenceUntilAllHaveServedThenANewNode) {
  ClockReading at{1700000000, 250000};
  HoldClock(at);
  const Made first = MakeOne();
  MakeOne();  // slot 1: the set-back must also start again at slot 0
  const std::array<unsigned char, 6> node = Node(first);

  // Set back one second at a time: the sequence goes up by one each time,
  // through every other value of the 13 bits, under the same node.
  Made previous = first;
  int wraps = 0;
  for (int step = 1; step < 8192; ++step) {
    at.seconds -= 1;
    HoldClock(at);
    const Made m = MakeOne();
    ASSERT_EQ(m.timestamp, Timestamp(at, 0)) << "step " << step;
    ASSERT_EQ(m.clockSeq, (previous.clockSeq + 1) & 0x1FFF) << "step " << step;
    ASSERT_EQ(Node(m), node) << "step " << step;
    ASSERT_EQ(m.variant, 2);
    if (previous.clockSeq == 0x1FFF) ++wraps;
    previous = m;
  }
  EXPECT_EQ(wraps, first.clockSeq == 0 ? 0 : 1);

  // The next set-back would bring back the first UUID's sequence: a new node
  // (multicast bit set) instead, and from it the sequence goes on.
  at.seconds -= 1;
  HoldClock(at);
  const Made renewed = MakeOne();
  EXPECT_EQ(renewed.timestamp, Timestamp(at, 0));
  EXPECT_NE(Node(renewed), node);
  EXPECT_EQ(renewed.bytes[10] & 0x01, 1);
  at.seconds -= 1;
  HoldClock(at);
  const Made after = MakeOne();
  EXPECT_EQ(Node(after), Node(renewed));
  EXPECT_EQ(after.clockSeq, (renewed.clockSeq + 1) & 0x1FFF);
}

// A clock that stands still: ten slots on its reading, then, after a short
// bounded wait, the next clock sequence and the same ten slots again.
TEST_F(UuidEngine, AClockThatStandsStillGivesDifferentUuidsAfterABoundedWait) {
  const ClockReading at{1700000000, 500000};
  HoldClock(at);
  std::set<std::array<unsigned char, 16>> seen;
  const Made first = MakeOne();
  for (int i = 0; i < 50; ++i) {
    const Made m = i == 0 ? first : MakeOne();
    EXPECT_TRUE(seen.insert(m.bytes).second) << "UUID " << i << " repeats an earlier one";
    EXPECT_EQ(m.timestamp, Timestamp(at, i % 10)) << "UUID " << i;
    EXPECT_EQ(m.clockSeq, (first.clockSeq + i / 10) & 0x1FFF) << "UUID " << i;
    EXPECT_EQ(Node(m), Node(first));
  }
  // Four waits for a clock that never moved, each a few hundred readings.
  EXPECT_LT(ClockReads(), 4 * 1000);
}

// The clock swings by a second on every reading: every other UUID goes back,
// so clock sequences run out under one node again and again.
TEST_F(UuidEngine, AClockSwingingBackAndForthNeverRepeatsAUuid) {
  SwingClock({1700000000, 500000}, 1);
  std::vector<std::pair<uint64_t, uint64_t>> made(VH_SWING_COUNT);
  std::set<std::array<unsigned char, 6>> nodes;
  for (auto &u : made) {
    const Made m = MakeOne();
    std::memcpy(&u.first, m.bytes.data(), 8);
    std::memcpy(&u.second, m.bytes.data() + 8, 8);
    nodes.insert(Node(m));
  }
  EXPECT_GE(nodes.size(), size_t{VH_SWING_COUNT} / 2 / 8192) << "a new node for every 8192 set-backs";
  std::sort(made.begin(), made.end());
  const auto repeat = std::adjacent_find(made.begin(), made.end());
  EXPECT_TRUE(repeat == made.end()) << "a UUID was made twice, at sorted position "
                                    << (repeat - made.begin()) << " of " << made.size();
}

TEST_F(UuidEngine, PackAndUnpackAreExactInversesInNetworkOrder) {
  const uuid record{0x01234567, 0x89AB, 0xCDEF, 0x9F10, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}};
  const std::array<unsigned char, 16> packed = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                                0x9F, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  std::array<unsigned char, 16> out{};
  uuid_.pack(&record, out.data());
  EXPECT_EQ(out, packed);

  const std::array<unsigned char, 16> samples[] = {
      packed,
      {},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
       0xFF},
      {0x80, 0x00, 0x00, 0x01, 0x7F, 0xFE, 0x00, 0x80, 0x01, 0x00, 0xA5, 0x5A, 0x00, 0xFF, 0x10,
       0x01},
  };
  for (const auto &bytes : samples) {
    uuid unpacked{};
    uuid_.unpack(bytes.data(), &unpacked);
    std::array<unsigned char, 16> again{};
    uuid_.pack(&unpacked, again.data());
    EXPECT_EQ(again, bytes);
    uuid back{};
    uuid_.unpack(again.data(), &back);
    EXPECT_EQ(0, std::memcmp(&back, &unpacked, sizeof back));
  }
  uuid fromPacked{};
  uuid_.unpack(packed.data(), &fromPacked);
  EXPECT_EQ(fromPacked.time_low, record.time_low);
  EXPECT_EQ(fromPacked.time_mid, record.time_mid);
  EXPECT_EQ(fromPacked.time_hi_and_version, record.time_hi_and_version);
  EXPECT_EQ(fromPacked.clock_seq, record.clock_seq);
}

TEST_F(UuidEngine, TextIsLowerCaseWithLeadingZerosThirtySixCharactersAndAZeroByte) {
  struct Case {
    std::array<unsigned char, 16> bytes;
    const char *text;
  };
  const Case cases[] = {
      {{}, "00000000-0000-0000-0000-000000000000"},
      {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x9F, 0x10, 0x0A, 0xB0, 0x0C, 0xD0, 0x0E,
        0xF0},
       "01234567-89ab-cdef-9f10-0ab00cd00ef0"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF},
       "ffffffff-ffff-ffff-ffff-ffffffffffff"},
      {{0x00, 0x00, 0x00, 0x0F, 0x00, 0x01, 0x10, 0x00, 0x80, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x02},
       "0000000f-0001-1000-8001-010000000002"},
  };
  for (const Case &c : cases) {
    char out[40];
    std::memset(out, '#', sizeof out);
    uuid_.unparse(c.bytes.data(), out);
    EXPECT_EQ(std::string(out), c.text);
    EXPECT_EQ(out[36], '\0');
    EXPECT_EQ(out[37], '#') << "nothing written past the zero byte";
  }
}

// --- The random device, in a private /dev --------------------------------

// The node and clock sequence that rand() alone gives the first UUID made on
// the held reading `at` in this process: the engine seeds it with the clock,
// the user id and the process id, stirs it by the clock, and mixes one value
// into every byte (over the zero bytes the statics start with).
void SeededOnly(ClockReading at, std::array<unsigned char, 6> &node, uint16_t &clockSeq) {
  const uint32_t seconds = static_cast<uint32_t>(at.seconds);
  const uint32_t microseconds = static_cast<uint32_t>(at.microseconds);
  srand(seconds ^ microseconds ^ static_cast<uint32_t>(getuid()) ^
        (static_cast<uint32_t>(getpid()) << 16));
  auto stir = [&] {
    for (uint32_t i = 0; i < ((seconds ^ microseconds) & 0x1F); ++i) (void)rand();
  };
  auto mixed = [] { return static_cast<unsigned char>((rand() >> 7) & 0xFF); };
  stir();  // the node's fill
  for (unsigned char &b : node) b = mixed();
  node[0] |= 0x01;
  stir();  // the clock sequence's fill, over its two bytes in memory order
  unsigned char sequence[2];
  for (unsigned char &b : sequence) b = mixed();
  std::memcpy(&clockSeq, sequence, 2);
  clockSeq &= 0x1FFF;
}

// Only a character device serves, opened without waiting; anything else in
// its place (a FIFO that would block a reader forever, a plain file) is
// passed over, and without a device rand() alone makes node and sequence.
TEST_F(UuidEngine, OnlyACharacterDeviceServesAsRandomSourceAndOpeningNeverWaits) {
  if (!CanMakeNamespaces()) GTEST_SKIP() << "needs root for a private mount namespace";
  enum Kind { kUrandomDevice, kRandomDevice, kFifo, kFile };
  struct Case {
    const char *what;
    std::map<std::string, Kind> files;
    std::string opened;  // "" when none serves
  };
  const Case cases[] = {
      {"both devices", {{"urandom", kUrandomDevice}, {"random", kRandomDevice}}, "/dev/urandom"},
      {"only /dev/random", {{"random", kRandomDevice}}, "/dev/random"},
      {"a plain file as /dev/urandom", {{"urandom", kFile}, {"random", kRandomDevice}},
       "/dev/random"},
      {"a FIFO as /dev/urandom", {{"urandom", kFifo}}, ""},
      {"FIFOs as both", {{"urandom", kFifo}, {"random", kFifo}}, ""},
      {"neither", {}, ""},
  };
  const ClockReading at{1700000000, 123456};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RunInChild([&] {
      ASSERT_NO_FATAL_FAILURE(EnterPrivateDev());
      for (const auto &[name, kind] : c.files) {
        const std::string path = "/dev/" + name;
        switch (kind) {
          case kUrandomDevice: ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0444, makedev(1, 9)), 0); break;
          case kRandomDevice: ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0444, makedev(1, 8)), 0); break;
          case kFifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
          case kFile: std::ofstream(path) << std::string(64, '\x5A'); break;
        }
      }
      const auto before = OpenDescriptors();
      HoldClock(at);
      const Made first = MakeOne();
      EXPECT_EQ(first.version, 1);
      EXPECT_EQ(first.variant, 2);
      EXPECT_EQ(first.bytes[10] & 0x01, 1);

      std::map<int, std::string> added;
      for (const auto &[fd, target] : OpenDescriptors()) {
        if (!before.count(fd)) added[fd] = target;
      }
      std::array<unsigned char, 6> seededNode{};
      uint16_t seededSequence = 0;
      SeededOnly(at, seededNode, seededSequence);
      if (c.opened.empty()) {
        EXPECT_TRUE(added.empty()) << "a descriptor was kept";
        EXPECT_EQ(Node(first), seededNode);
        EXPECT_EQ(first.clockSeq, seededSequence);
        // A device appearing later is not tried: opening happens once.
        unlink("/dev/urandom");
        ASSERT_EQ(mknod("/dev/urandom", S_IFCHR | 0444, makedev(1, 9)), 0);
      } else {
        ASSERT_EQ(added.size(), 1u);
        const int fd = added.begin()->first;
        EXPECT_EQ(added.begin()->second, c.opened);
        const long flags = std::stol(DescriptorInfo(fd, "flags"), nullptr, 8);
        EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
        EXPECT_NE(flags & O_NONBLOCK, 0) << "opened without waiting";
        EXPECT_NE(flags & O_CLOEXEC, 0) << "not handed on to programs the host starts";
        EXPECT_NE(Node(first), seededNode) << "the device's bytes are not in the node";
      }
      HoldClock({at.seconds + 1, 0});
      for (int i = 0; i < 20; ++i) MakeOne();
      EXPECT_EQ(OpenDescriptors().size(), before.size() + added.size());
    });
  }
}

}  // namespace
}  // namespace vhtest
