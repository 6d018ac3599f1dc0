// The UUID engine inside the plugin, driven by a held clock, with a fresh
// engine (the library loaded anew) for every test.
#include <fcntl.h>

#include <array>
#include <cstring>
#include <fstream>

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

TEST_F(UuidEngine, AClockSetBackGivesTheEarlierTimeWithTheNextClockSequence) {
  ClockReading at{1700000000, 250000};
  HoldClock(at);
  Made previous = MakeOne();
  MakeOne();  // slot 1: the set-back must also start again at slot 0

  // Set back one second at a time, 8192 times: the sequence goes up by one
  // each time and passes from 0x1FFF to 0 exactly once.
  int wraps = 0;
  for (int step = 0; step < 8192; ++step) {
    at.seconds -= 1;
    HoldClock(at);
    const Made m = MakeOne();
    ASSERT_EQ(m.timestamp, Timestamp(at, 0)) << "step " << step;
    ASSERT_EQ(m.clockSeq, (previous.clockSeq + 1) & 0x1FFF) << "step " << step;
    ASSERT_EQ(m.variant, 2);
    if (previous.clockSeq == 0x1FFF) {
      ++wraps;
      EXPECT_EQ(m.clockSeq, 0);
    }
    previous = m;
  }
  EXPECT_EQ(wraps, 1);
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

TEST_F(UuidEngine, RandomDeviceIsOpenedOnceInOrderOfPreferenceAndReadForNodeAndClockSequence) {
  if (!CanMakeNamespaces()) GTEST_SKIP() << "needs root for a private mount namespace";
  const std::string bytes(64, '\x5A');
  struct Case {
    const char *what;
    std::map<std::string, std::string> files;
    std::string opened;  // "" when no device can be opened
    bool nonBlocking;
    const char *bytesRead;
  };
  const Case cases[] = {
      {"both devices", {{"urandom", bytes}, {"random", bytes}}, "/dev/urandom", false, "8"},
      {"only /dev/random", {{"random", bytes}}, "/dev/random", true, "8"},
      {"an empty /dev/random", {{"random", ""}}, "/dev/random", true, "0"},
      {"neither", {}, "", false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RunInChild([&] {
      ASSERT_NO_FATAL_FAILURE(EnterPrivateDev(c.files));
      const auto before = OpenDescriptors();
      const Made first = MakeOne();
      EXPECT_EQ(first.version, 1);
      EXPECT_EQ(first.variant, 2);
      EXPECT_EQ(first.bytes[10] & 0x01, 1);

      std::map<int, std::string> added;
      for (const auto &[fd, target] : OpenDescriptors()) {
        if (!before.count(fd)) added[fd] = target;
      }
      if (c.opened.empty()) {
        EXPECT_TRUE(added.empty());
        // A device appearing later is not tried: opening happens once.
        std::ofstream("/dev/urandom") << bytes;
      } else {
        ASSERT_EQ(added.size(), 1u);
        const int fd = added.begin()->first;
        EXPECT_EQ(added.begin()->second, c.opened);
        const long flags = std::stol(DescriptorInfo(fd, "flags"), nullptr, 8);
        EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
        EXPECT_EQ((flags & O_NONBLOCK) != 0, c.nonBlocking);
        EXPECT_NE(flags & O_CLOEXEC, 0) << "not handed on to programs the host starts";
        // Six node bytes and two clock-sequence bytes, then never read again.
        EXPECT_EQ(DescriptorInfo(fd, "pos"), c.bytesRead);
      }
      for (int i = 0; i < 20; ++i) MakeOne();
      EXPECT_EQ(OpenDescriptors().size(), before.size() + added.size());
      for (const auto &[fd, target] : added) EXPECT_EQ(DescriptorInfo(fd, "pos"), c.bytesRead);
    });
  }
}

}  // namespace
}  // namespace vhtest
