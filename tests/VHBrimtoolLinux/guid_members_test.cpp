// VornhaldGUIDUtilities' members beyond GenerateGUID, through the host: the
// version-7 and version-4 GUIDs, the 16-byte form both ways, the version and
// the time a GUID's text tells, String arguments read through
// "PluginGetStringData", and the exceptions. Built into the Linux, macOS
// (Mach-O loader) and Windows (Wine) test programs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "VHBrimtoolLinux/declarations.h"
#include "plugin_test.h"

#if defined(VH_PYTHON3)
#include <cstdio>
#include <fstream>
#endif

namespace vhtest {
namespace {

constexpr const char *kModule = "VornhaldGUIDUtilities";

using MakeFn = REALstring (*)(int32_t);
using ToBytesFn = REALstring (*)(REALstring);
using FromBytesFn = REALstring (*)(REALobject, int32_t);
using VersionFn = RBInteger (*)(REALstring);
using SecondsFn = double (*)(REALstring);

// The examples of RFC 9562's appendix: one moment, 2022-02-22 19:22:22 UTC,
// in versions 1, 6 and 7, and a version-4 value.
constexpr double kExampleSeconds = 1645557742.0;
constexpr const char *kExampleV1 = "C232AB00-9414-11EC-B3C8-9F6BDECED846";
constexpr const char *kExampleV6 = "1EC9414C-232A-6B00-B3C8-9F6BDECED846";
constexpr const char *kExampleV7 = "017F22E2-79B0-7CC3-98C4-DC0C0C07398F";
constexpr const char *kExampleV4 = "919108F7-52D1-4320-9BAC-F847DB4148A8";

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

std::string Digits(std::string text) {
  std::string digits;
  for (char c : text) {
    if (c != '-') digits += c;
  }
  return digits;
}

std::string Lower(std::string text) {
  for (char &c : text) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

class GUIDMembers : public PluginTest {
 protected:
  GUIDMembers() : PluginTest("VHBrimtoolLinux") {}

  void SetUp() override {
    PluginTest::SetUp();
    Start();
    v1_ = Method<MakeFn>(kModule, vhlinux::kGenerateGUID);
    v7_ = Method<MakeFn>(kModule, vhlinux::kGenerateGUIDv7);
    v4_ = Method<MakeFn>(kModule, vhlinux::kGenerateGUIDv4);
    toBytes_ = Method<ToBytesFn>(kModule, vhlinux::kGUIDToBytes);
    fromBytes_ = Method<FromBytesFn>(kModule, vhlinux::kGUIDFromBytes);
    version_ = Method<VersionFn>(kModule, vhlinux::kGUIDVersion);
    seconds_ = Method<SecondsFn>(kModule, vhlinux::kGUIDSecondsFrom1970);
  }

  // A string the plugin returned: its bytes, with no encoding; released as
  // the host releases what it was given.
  std::string Take(REALstring text) {
    EXPECT_NE(text, nullptr);
    EXPECT_EQ(host().Encoding(text), std::nullopt);
    std::string bytes = host().Bytes(text);
    host().Release(text);
    return bytes;
  }

  REALstring Text(const std::string &bytes) { return host().NewString(bytes); }

  std::string ToBytes(const std::string &guid) { return Take(toBytes_(Text(guid))); }
  std::string FromBytes(const std::string &bytes, int32_t formated) {
    const std::vector<uint8_t> block(bytes.begin(), bytes.end());
    return Take(fromBytes_(host().NewMemoryBlock(block), formated));
  }
  RBInteger Version(const std::string &guid) { return version_(Text(guid)); }

  MakeFn v1_ = nullptr;
  MakeFn v7_ = nullptr;
  MakeFn v4_ = nullptr;
  ToBytesFn toBytes_ = nullptr;
  FromBytesFn fromBytes_ = nullptr;
  VersionFn version_ = nullptr;
  SecondsFn seconds_ = nullptr;
};

// Every generator in both forms: the shape, the version and variant digits,
// what GUIDVersion says of it, and the round trip through the bytes.
TEST_F(GUIDMembers, EveryGeneratorGivesItsVersionInBothFormsAndSurvivesTheBytes) {
  struct Generator {
    MakeFn make;
    int version;
  };
  for (const Generator &g : {Generator{v1_, 1}, Generator{v7_, 7}, Generator{v4_, 4}}) {
    std::set<std::string> seen;
    for (int32_t formated : {1, 0, -1, 0x100}) {
      SCOPED_TRACE(std::to_string(g.version) + " formated " + std::to_string(formated));
      const std::string text = Take(g.make(formated));
      const bool dashes = formated != 0;
      ASSERT_EQ(text.size(), dashes ? 36u : 32u) << text;
      for (size_t i = 0; i < text.size(); ++i) {
        if (dashes && (i == 8 || i == 13 || i == 18 || i == 23)) {
          EXPECT_EQ(text[i], '-') << text;
        } else {
          EXPECT_TRUE(IsUpperHex(text[i])) << text;
        }
      }
      const std::string digits = Digits(text);
      EXPECT_EQ(digits[12], static_cast<char>('0' + g.version)) << text;
      EXPECT_NE(std::string(g.version == 1 ? "89" : "89AB").find(digits[16]), std::string::npos)
          << text;
      EXPECT_TRUE(seen.insert(digits).second) << "repeated " << text;
      EXPECT_EQ(Version(text), g.version) << text;
      const std::string bytes = ToBytes(text);
      ASSERT_EQ(bytes.size(), 16u);
      EXPECT_EQ(FromBytes(bytes, formated), text);
    }
  }
}

// Every form of text the members read, either case, with and without braces:
// the same 16 bytes, and back to the module's own text.
TEST_F(GUIDMembers, EveryFormAndCaseOfTextGivesTheSameBytes) {
  const std::string formatted = kExampleV7;
  const std::string digits = Digits(formatted);
  const std::string expected("\x01\x7F\x22\xE2\x79\xB0\x7C\xC3\x98\xC4\xDC\x0C\x0C\x07\x39\x8F", 16);
  std::string mixed = formatted;
  for (size_t i = 0; i < mixed.size(); i += 2) mixed[i] = Lower(mixed.substr(i, 1))[0];
  for (const std::string &text :
       {formatted, Lower(formatted), mixed, digits, Lower(digits), "{" + formatted + "}",
        "{" + Lower(digits) + "}"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ToBytes(text), expected);
    EXPECT_EQ(Version(text), 7);
    EXPECT_EQ(seconds_(Text(text)), kExampleSeconds);
  }
  EXPECT_EQ(FromBytes(expected, 1), formatted);
  EXPECT_EQ(FromBytes(expected, 0), digits);
}

TEST_F(GUIDMembers, TextThatIsNotAGUIDIsVersionMinusOneAndRaisesUnsupportedFormat) {
  const std::string good = kExampleV4;
  std::string badDash = good;
  badDash[13] = '4';
  badDash[14] = '-';
  const std::vector<std::string> malformed = {
      "",
      "{}",
      good.substr(1),                              // 35 characters
      good + "0",                                  // 37
      Digits(good).substr(1),                      // 31 digits
      Digits(good) + "0",                          // 33
      badDash,                                     // a dash out of place
      good.substr(0, 8) + "+" + good.substr(9),    // another separator
      good.substr(0, 35) + "G",                    // not a hex digit
      good.substr(0, 35) + " ",
      " " + Digits(good).substr(1) + " ",          // 34 with spaces
      std::string(good).replace(20, 1, std::string(1, '\0')),  // a zero byte inside
      good.substr(0, 34) + "\xC3\xA9",             // a non-ASCII character
      "{" + good,                                  // one brace
      good + "}",
      "{{" + good + "}}",                          // two pairs
      "(" + good + ")",
      "urn:uuid:" + good,
      good.substr(0, 9) + Digits(good).substr(8),  // one dash of four
      "-" + Digits(good) + "---",                  // dashes anywhere else
  };
  for (const std::string &text : malformed) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Version(text), -1);
    EXPECT_EQ(host().TakeRaised(), std::vector<std::string>()) << "GUIDVersion never raises";
    EXPECT_EQ(toBytes_(Text(text)), nullptr);
    EXPECT_EQ(host().TakeRaised(), std::vector<std::string>{"UnsupportedFormatException"});
    EXPECT_EQ(seconds_(Text(text)), 0.0);
    EXPECT_EQ(host().TakeRaised(), std::vector<std::string>{"UnsupportedFormatException"});
  }
  // The nil string is the host's empty string: not a GUID, and not asked for.
  host().ClearLog();
  EXPECT_EQ(version_(nullptr), -1);
  EXPECT_EQ(host().Calls(), std::vector<std::string>());
}

TEST_F(GUIDMembers, VersionsAndTimesOfKnownGUIDs) {
  struct Case {
    std::string text;
    RBInteger version;
    bool timed;
  };
  const Case cases[] = {
      {kExampleV1, 1, true},
      {kExampleV6, 6, true},
      {kExampleV7, 7, true},
      {kExampleV4, 4, false},
      {"00000000-0000-0000-0000-000000000000", 0, false},
      {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", 15, false},
      {"00000000-0000-8000-8000-000000000000", 8, false},
      // Version 1 at the start of its calendar, and version 7 at its end.
      {"00000000-0000-1000-8000-000000000000", 1, true},
      {"FFFFFFFF-FFFF-7FFF-BFFF-FFFFFFFFFFFF", 7, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Version(c.text), c.version);
    const double seconds = seconds_(Text(c.text));
    EXPECT_EQ(host().TakeRaised(),
              c.timed ? std::vector<std::string>() : std::vector<std::string>{"UnsupportedFormatException"});
    if (c.text == kExampleV1 || c.text == kExampleV6) {
      EXPECT_EQ(seconds, kExampleSeconds);
    }
  }
  // 1582-10-15 00:00:00 UTC, and the last millisecond 48 bits hold.
  EXPECT_EQ(seconds_(Text("00000000-0000-1000-8000-000000000000")), -12219292800.0);
  EXPECT_EQ(seconds_(Text("FFFFFFFF-FFFF-7FFF-BFFF-FFFFFFFFFFFF")), 281474976710.655);
}

TEST_F(GUIDMembers, NewGUIDsCarryTheirTime) {
  const double before = static_cast<double>(std::time(nullptr));
  const double v1 = seconds_(Text(Take(v1_(1))));
  const double v7 = seconds_(Text(Take(v7_(0))));
  const double after = static_cast<double>(std::time(nullptr)) + 1;
  EXPECT_EQ(host().TakeRaised(), std::vector<std::string>());
  for (double seconds : {v1, v7}) {
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
  }
}

TEST_F(GUIDMembers, FromBytesRaisesForNilAndForABlockOfAnotherSize) {
  host().ClearLog();
  EXPECT_EQ(fromBytes_(nullptr, 1), nullptr);
  EXPECT_EQ(host().TakeRaised(), std::vector<std::string>{"NilObjectException"});
  for (size_t size : {0, 1, 15, 17, 32}) {
    SCOPED_TRACE(size);
    REALobject block = host().NewMemoryBlock(std::vector<uint8_t>(size, 0xAB));
    host().SetNoteReached(true);
    EXPECT_EQ(fromBytes_(block, 1), nullptr);
    EXPECT_EQ(host().TakeRaised(), std::vector<std::string>{"OutOfBoundsException"});
    EXPECT_EQ(host().TakeReached(), std::vector<REALobject>()) << "the bytes were not reached";
    host().SetNoteReached(false);
  }
  // A block of unknown size: 16 bytes are read, and nothing beyond them (the
  // stand-in's block ends at inaccessible memory).
  const std::vector<uint8_t> sixteen = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                        0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
  EXPECT_EQ(Take(fromBytes_(host().NewPointerBlock(sixteen), 1)),
            "01234567-89AB-CDEF-FEDC-BA9876543210");
  EXPECT_EQ(Take(fromBytes_(host().NewMemoryBlock(sixteen, standin::GuardedEdge::Start), 0)),
            "0123456789ABCDEFFEDCBA9876543210");
  EXPECT_EQ(host().TakeRaised(), std::vector<std::string>());
}

// The bytes of every String argument are asked in UTF-8 and handed back; a
// host without the entries, or one that cannot give the bytes, makes every
// argument read as not a GUID.
TEST_F(GUIDMembers, StringArgumentsAreReadThroughTheHostAndHandedBack) {
  REALstring text = Text(kExampleV1);
  host().ClearLog();
  EXPECT_EQ(version_(text), 1);
  const std::string name = host().Name(text);
  EXPECT_EQ(host().Calls(), (std::vector<std::string>{
                                "PluginGetStringData(" + name + ", 0x08000100)",
                                "PluginDisposeStringData(" + name + ")"}));

  host().SetStringDataWorks(false);
  EXPECT_EQ(version_(text), -1);
  host().SetStringDataWorks(true);
  // A library loaded by a host that lacks one of the entries.
  for (const char *missing : {"PluginGetStringData", "PluginDisposeStringData"}) {
    SCOPED_TRACE(missing);
    host().Forget(missing);
    Load();
    Start();
    version_ = Method<VersionFn>(kModule, vhlinux::kGUIDVersion);
    toBytes_ = Method<ToBytesFn>(kModule, vhlinux::kGUIDToBytes);
    EXPECT_EQ(version_(text), -1);
    EXPECT_EQ(toBytes_(text), nullptr);
    EXPECT_EQ(host().TakeRaised(), std::vector<std::string>{"UnsupportedFormatException"});
    host().Know(missing);
  }
}

TEST_F(GUIDMembers, Version7GUIDsRiseInTheOrderTheyAreMade) {
  std::string last = Take(v7_(0));
  for (int i = 0; i < 20000; ++i) {
    const std::string next = Take(v7_(0));
    ASSERT_LT(last, next) << "call " << i;
    last = next;
  }
}

#if defined(VH_PYTHON3)
// Python's uuid module reads every GUID made: version, variant, and the time
// against the moments around the call (v1 to 100 ns, v7 to the millisecond).
TEST_F(GUIDMembers, PythonsUuidModuleReadsEveryGUIDWithItsVersionVariantAndTime) {
  const std::string path = ::testing::TempDir() + "vh-guids-for-python.txt";
  {
    std::ofstream out(path);
    for (int i = 0; i < 1000; ++i) {
      for (const auto &g : {std::make_pair(1, v1_), std::make_pair(7, v7_), std::make_pair(4, v4_)}) {
        const double before = static_cast<double>(std::time(nullptr));
        const std::string text = Take(g.second(i % 2));
        const double after = static_cast<double>(std::time(nullptr)) + 1;
        out << g.first << ' ' << text << ' ' << static_cast<long long>(before) << ' '
            << static_cast<long long>(after) << '\n';
      }
    }
  }
  const std::string script =
      "import sys, uuid\n"
      "bad = 0\n"
      "for line in open(sys.argv[1]):\n"
      "  v, text, lo, hi = line.split()\n"
      "  u = uuid.UUID(text)\n"
      "  ok = u.version == int(v) and u.variant == uuid.RFC_4122\n"
      "  if u.version == 1: t = (u.time - 0x01B21DD213814000) / 1e7\n"
      "  elif u.version == 7: t = (u.int >> 80) / 1000\n"
      "  else: t = int(lo)\n"
      "  canon = text if len(text) == 36 else '-'.join("
      "[text[:8], text[8:12], text[12:16], text[16:20], text[20:]])\n"
      "  ok = ok and str(u).upper() == canon and int(lo) <= t <= int(hi)\n"
      "  if not ok: bad += 1; print('python rejects', line.strip())\n"
      "print('python read', sum(1 for _ in open(sys.argv[1])), 'GUIDs,', bad, 'rejected')\n"
      "sys.exit(1 if bad else 0)\n";
  const std::string scriptPath = ::testing::TempDir() + "vh-check-guids.py";
  std::ofstream(scriptPath) << script;
  const std::string command = "python3 " + scriptPath + " " + path + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[512];
  std::string output;
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  EXPECT_EQ(pclose(pipe), 0) << output;
  std::remove(path.c_str());
  std::remove(scriptPath.c_str());
}
#endif

}  // namespace
}  // namespace vhtest
