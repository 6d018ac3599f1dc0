// The XSETTINGS reader on byte buffers, without an X server: both byte
// orders, every other kind of setting passed over, and properties that are
// cut short, lie about their lengths or counts, or carry unknown types.
// Each buffer is copied into a block of exactly its size, so the sanitizer
// tiers catch any read past its end.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "xsettings_x11.h"
#include "xsettings_bytes_x11.h"

namespace vhtest {
namespace {

const char *const kNames[] = {"Net/CursorBlink", "Net/DoubleClickTime", "Net/DndDragThreshold"};
constexpr size_t kCount = sizeof kNames / sizeof kNames[0];
using Values = std::vector<int32_t>;
const Values kUntouched = {-1, -1, -1};

struct Read {
  bool complete;
  Values values;
  bool operator==(const Read &o) const { return complete == o.complete && values == o.values; }
};
std::ostream &operator<<(std::ostream &out, const Read &r) {
  out << (r.complete ? "complete" : "stopped");
  for (int32_t v : r.values) out << " " << v;
  return out;
}

Read ReadOf(const std::vector<uint8_t> &bytes) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  Read r{false, kUntouched};
  r.complete = xsettings::ReadIntegers(exact.get(), bytes.size(), kNames, kCount, r.values.data());
  return r;
}

void PutCard32(std::vector<uint8_t> &b, size_t at, uint32_t v, bool bigEndian) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * (bigEndian ? 3 - i : i)));
}

TEST(XSettingsReader, ReadsIntegersInEitherByteOrderPassingOverOtherSettings) {
  for (bool bigEndian : {false, true}) {
    std::vector<uint8_t> bytes = SettingsBytes(bigEndian)
                                     .String("Net/ThemeName", "Adwaita")
                                     .Int("Net/CursorBlink", 0)
                                     .Color("Gtk/Color")
                                     .Int("Net/DoubleClickTime", -250)
                                     .Int("Net/DoubleClickTimeX", 7)  // a longer name
                                     .Int("Net/DoubleClick", 8)       // a prefix
                                     .String("Net/DndDragThreshold", "12")  // not an integer
                                     .Int("Net/DndDragThreshold", 0x12345678)
                                     .Bytes();
    EXPECT_EQ(ReadOf(bytes), (Read{true, {0, -250, 0x12345678}})) << "big-endian " << bigEndian;
  }
  // No settings at all; names absent from the property stay untouched.
  EXPECT_EQ(ReadOf(SettingsBytes().Bytes()), (Read{true, kUntouched}));
  EXPECT_EQ(ReadOf(SettingsBytes(true).Int("Net/CursorBlink", 1).Bytes()),
            (Read{true, {1, -1, -1}}));
}

// Cut at every length: the settings wholly before the cut stand, nothing
// past the end is read, and the reading reports it stopped.
TEST(XSettingsReader, EveryTruncationKeepsTheSettingsBeforeIt) {
  for (bool bigEndian : {false, true}) {
    std::vector<uint8_t> full = SettingsBytes(bigEndian)
                                    .Int("Net/CursorBlink", 0)
                                    .String("Gtk/FontName", "Sans 10")
                                    .Int("Net/DoubleClickTime", 250)
                                    .Color("Gtk/Color")
                                    .Int("Net/DndDragThreshold", 12)
                                    .Bytes();
    // Ends of the three integer settings: 12 + 24, then + 28 + 32, ...
    const size_t blinkEnd = 12 + 4 + 16 + 4 + 4;
    const size_t timeEnd = blinkEnd + (4 + 12 + 4 + 4 + 8) + (4 + 20 + 4 + 4);
    for (size_t size = 0; size < full.size(); ++size) {
      Values expected = kUntouched;
      if (size >= blinkEnd) expected[0] = 0;
      if (size >= timeEnd) expected[1] = 250;
      EXPECT_EQ(ReadOf(std::vector<uint8_t>(full.begin(), full.begin() + size)),
                (Read{false, expected}))
          << "cut at " << size << ", big-endian " << bigEndian;
    }
    EXPECT_EQ(ReadOf(full), (Read{true, {0, 250, 12}}));
  }
}

TEST(XSettingsReader, LyingHeadersAndRecordsStopTheReading) {
  const std::vector<uint8_t> one = SettingsBytes().Int("Net/DoubleClickTime", 800).Bytes();
  const size_t record = 12;                           // where the first setting starts
  const size_t second = record + 4 + 20 + 4 + 4;      // and the second
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    Read expected;
  } cases[] = {
      {"a byte order that is neither", [&] { auto b = one; b[0] = 2; return b; }(),
       {false, kUntouched}},
      {"the largest count, one setting there",
       [&] { auto b = one; PutCard32(b, 8, 0xFFFFFFFF, false); return b; }(),
       {false, {-1, 800, -1}}},
      {"a name length past the end",
       [&] { auto b = one; b[record + 2] = 0xFF; b[record + 3] = 0xFF; return b; }(),
       {false, kUntouched}},
      {"a string length of 2^32 - 1",
       [] {
         auto b = SettingsBytes().String("Gtk/FontName", "Sans").Int("Net/CursorBlink", 0).Bytes();
         PutCard32(b, 12 + 4 + 12 + 4, 0xFFFFFFFF, false);
         return b;
       }(),
       {false, kUntouched}},
      {"a string length just past the end, in big-endian",
       [] {
         auto b = SettingsBytes(true).String("Gtk/FontName", "Sans").Bytes();
         PutCard32(b, 12 + 4 + 12 + 4, 5, true);
         return b;
       }(),
       {false, kUntouched}},
      {"a type of unknown size after a good setting",
       [&] {
         auto b = SettingsBytes().Int("Net/DoubleClickTime", 800).Int("Net/CursorBlink", 0).Bytes();
         b[second] = 3;
         return b;
       }(),
       {false, {-1, 800, -1}}},
      {"a count of zero with settings after it",
       [&] { auto b = one; PutCard32(b, 8, 0, false); return b; }(), {true, kUntouched}},
      {"trailing bytes past the counted settings",
       [&] { auto b = one; b.insert(b.end(), 7, 0xEE); return b; }(), {true, {-1, 800, -1}}},
  };
  for (const Case &c : cases) EXPECT_EQ(ReadOf(c.bytes), c.expected) << c.what;
  int32_t value = -1;
  EXPECT_FALSE(xsettings::ReadIntegers(nullptr, 0, kNames, 1, &value));
}

// A large property of many settings is read to its end, in linear time.
TEST(XSettingsReader, ReadsAManySettingProperty) {
  SettingsBytes bytes(true);
  for (int i = 0; i < 20000; ++i) bytes.String("Gtk/Name" + std::to_string(i), "value");
  bytes.Int("Net/DndDragThreshold", 33);
  EXPECT_EQ(ReadOf(bytes.Bytes()), (Read{true, {-1, -1, 33}}));
}

}  // namespace
}  // namespace vhtest
