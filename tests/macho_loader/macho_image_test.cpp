// The Mach-O loader against small macOS libraries built from fixture.c: what
// it asks the resolver and binds, what it starts and exports, and the files
// it refuses with an error instead of reading outside them; on each machine
// its own slice (x86_64, arm64, or the i386 library), and there Apple's
// conventions where they differ from this machine's.
#include "macho_image.h"

#include <gtest/gtest.h>

#include "apple_call.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

const std::string kDir = MACHO_FIXTURES;
const std::string kArch = MACHO_HOST_ARCH;  // this machine's slice
const std::string kThin = kDir + "/" + kArch + ".dylib";
// A universal library with this machine's slice and the other's; i386 has
// none.
const std::string kUniversal = kDir + "/universal.dylib";
constexpr bool k32Bit = sizeof(void *) == 4;
#if defined(__x86_64__)
constexpr uint32_t kHostCpu = 0x01000007;
#elif defined(__aarch64__)
constexpr uint32_t kHostCpu = 0x0100000C;
#else
constexpr uint32_t kHostCpu = 7;
#endif
constexpr const char *kSystem = "/usr/lib/libSystem.B.dylib";
constexpr const char *kFixtureHost = "/usr/lib/libfixturehost.dylib";

// A file that can't be opened fails the test but still returns, with no bytes.
Bytes ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies the bytes because an offset in a file need not be aligned for a uint32_t. The caller must
// make sure that four bytes exist at `at`.
uint32_t U32(const Bytes &b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void Put32(Bytes &b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Put64(Bytes &b, size_t at, uint64_t v) { std::memcpy(b.data() + at, &v, 8); }

constexpr size_t kHeaderSize = k32Bit ? 28 : 32;

// The offset of the first load command `cmd` of a thin file.
size_t Command(const Bytes &b, uint32_t cmd) {
  size_t at = kHeaderSize;
  for (uint32_t i = 0; i < U32(b, 16); ++i, at += U32(b, at + 4)) {
    if (U32(b, at) == cmd) return at;
  }
  ADD_FAILURE() << "no load command " << cmd;
  return 0;
}

// What the fixture's imports are bound to.
std::vector<std::pair<int, int>> gAdds;
int HostAdd(int a, int b) {
  gAdds.emplace_back(a, b);
  return a + b;
}
int gHostBase = 1000;
int gHostOptional = 7;
void StubBinder() { ADD_FAILURE() << "dyld_stub_binder was called"; }
int NoOpen(const char *, int, ...) { return -1; }

class MachOImage : public ::testing::Test {
 protected:
  void SetUp() override { gAdds.clear(); }

  using Key = std::pair<std::string, std::string>;
  std::map<Key, void *> answers_ = {
      {{kFixtureHost, "_fixture_host_add"}, reinterpret_cast<void *>(&HostAdd)},
      {{kFixtureHost, "_fixture_host_base"}, &gHostBase},
      {{kFixtureHost, "_fixture_host_optional"}, &gHostOptional},
      {{kSystem, "_strlen"}, reinterpret_cast<void *>(&strlen)},
      {{kSystem, "_open"}, reinterpret_cast<void *>(&NoOpen)},
      {{kSystem, "dyld_stub_binder"}, reinterpret_cast<void *>(&StubBinder)},
  };
  Strings asked_;  // "library symbol", in order

  // The returned function refers to this fixture and must not outlive it. It records a request
  // before looking it up, so unanswered ones are listed too.
  macho::Resolver Resolver() {
    return [this](const std::string &library, const std::string &symbol) -> void * {
      asked_.push_back(library + " " + symbol);
      auto it = answers_.find({library, symbol});
      return it == answers_.end() ? nullptr : it->second;
    };
  }

  // Without an error argument a refused file fails the test here; with one, judging the result is
  // left to the caller. The failure isn't fatal, so callers still check for null before using the
  // image.
  std::unique_ptr<macho::Image> Load(const std::string &path, std::string *error = nullptr) {
    std::string why;
    auto image = macho::Image::Load(path, Resolver(), &why);
    if (error) *error = why;
    else EXPECT_NE(image, nullptr) << why;
    return image;
  }

  // The caller chooses the type, and nothing checks it against fixture.c. It serves for data as
  // well: _fixture_words is fetched as a pointer to its first element.
  template <typename Fn>
  static Fn Get(const macho::Image &image, const char *symbol) {
    void *address = image.Export(symbol);
    EXPECT_NE(address, nullptr) << symbol;
    return reinterpret_cast<Fn>(address);
  }
};

TEST_F(MachOImage, BindsEachImportFromItsLibraryAndStartsOnceAllAreBound) {
  auto image = Load(kThin);
  ASSERT_NE(image, nullptr);
  Strings asked = asked_;
  std::sort(asked.begin(), asked.end());
  Strings expected = {"/usr/lib/libSystem.B.dylib _open",
                      "/usr/lib/libSystem.B.dylib _strlen",
                      "/usr/lib/libSystem.B.dylib dyld_stub_binder",
                      "/usr/lib/libfixturehost.dylib _fixture_host_add",
                      "/usr/lib/libfixturehost.dylib _fixture_host_base",
                      "/usr/lib/libfixturehost.dylib _fixture_host_optional"};
  // The i386 library calls every import through a pointer bound at load
  // (cmake/toolchains/macos-i386-cc.sh): no lazy binding, no stub binder.
  if (k32Bit) expected.erase(expected.begin() + 2);
  EXPECT_EQ(asked, expected);
  // The initialiser called a lazily bound import, so it ran after binding.
  EXPECT_EQ(gAdds, (std::vector<std::pair<int, int>>{{40, 2}}));
  EXPECT_EQ(Get<int (*)()>(*image, "_fixture_started")(), 42);
  // A stub call, plus a variable read through the GOT.
  EXPECT_EQ(Get<int (*)(int, int)>(*image, "_fixture_add")(1, 2), 1003);
  EXPECT_EQ(Get<int (*)()>(*image, "_fixture_optional")(), 7);
  // Pointers into the image, slid to where it is mapped.
  auto words = Get<const char **>(*image, "_fixture_words");
  EXPECT_STREQ(words[1], "one");
  EXPECT_EQ(Get<size_t (*)(int)>(*image, "_fixture_word_length")(2), 5u);
}

TEST_F(MachOImage, TakesThisMachinesSliceOfAUniversalFile) {
  if (k32Bit) GTEST_SKIP() << "no universal file has an i386 slice";
  auto image = Load(kUniversal);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Get<int (*)(int, int)>(*image, "_fixture_add")(5, 6), 1011);
}

// The fixture counts calls in a static variable, so the numbers show whose data is in use: the
// second image starts at 1 although the first has reached 2.
TEST_F(MachOImage, EachLoadHasItsOwnStatics) {
  auto first = Load(kThin);
  auto second = Load(kThin);
  ASSERT_TRUE(first && second);
  auto next1 = Get<int (*)()>(*first, "_fixture_next_call");
  auto next2 = Get<int (*)()>(*second, "_fixture_next_call");
  EXPECT_EQ(next1(), 1);
  EXPECT_EQ(next1(), 2);
  EXPECT_EQ(next2(), 1);
  first.reset();
  // Unloading the first image must leave the second mapped and its count intact, so it goes on
  // from 1 to 2.
  EXPECT_EQ(next2(), 2);
  // The temporary image lives until the end of the full expression, so it is still mapped while
  // its function runs.
  EXPECT_EQ(Get<int (*)()>(*Load(kThin), "_fixture_next_call")(), 1);
}

TEST_F(MachOImage, ExportsAreFoundByTheirExactMachOName) {
  auto image = Load(kThin);
  ASSERT_NE(image, nullptr);
  EXPECT_NE(image->Export("_fixture_add"), nullptr);
  EXPECT_NE(image->Export("_fixture_add"), image->Export("_fixture_started"));
  // Near misses: the leading underscore left off, a prefix shared by real names, a real name with
  // a letter added, the empty name, and a symbol the image imports but doesn't export.
  for (const char *name : {"fixture_add", "_fixture", "_fixture_addx", "", "_fixture_host_add"}) {
    EXPECT_EQ(image->Export(name), nullptr) << name;
  }
}

TEST_F(MachOImage, AnImportWithoutAnAnswerFromItsOwnLibraryIsAnError) {
  struct Case {
    const char *what;
    std::function<void(std::map<Key, void *> &)> change;
    std::string error;
  } cases[] = {
      {"function", [](auto &a) { a.erase({kFixtureHost, "_fixture_host_add"}); },
       "no stand-in for _fixture_host_add from /usr/lib/libfixturehost.dylib"},
      {"variable", [](auto &a) { a.erase({kFixtureHost, "_fixture_host_base"}); },
       "no stand-in for _fixture_host_base from /usr/lib/libfixturehost.dylib"},
      // Not left null as dyld would: that would hide a missing stand-in.
      {"weak import", [](auto &a) { a.erase({kFixtureHost, "_fixture_host_optional"}); },
       "no stand-in for _fixture_host_optional from /usr/lib/libfixturehost.dylib (weak import)"},
      {"stub binder", [](auto &a) { a.erase({kSystem, "dyld_stub_binder"}); },
       "no stand-in for dyld_stub_binder from /usr/lib/libSystem.B.dylib"},
      // Two-level namespace: the answer must come from the library the import names.
      {"other library",
       [](auto &a) {
         a[{kFixtureHost, "_strlen"}] = a[{kSystem, "_strlen"}];
         a.erase({kSystem, "_strlen"});
       },
       "no stand-in for _strlen from /usr/lib/libSystem.B.dylib"},
  };
  for (Case c : cases) {
    if (k32Bit && std::string(c.what) == "stub binder") continue;  // none asked
    // The i386 linker keeps no weak-import flag on a plain pointer.
    if (k32Bit && std::string(c.what) == "weak import") c.error.resize(c.error.size() - 14);
    SetUp();
    auto saved = answers_;
    c.change(answers_);
    std::string error;
    EXPECT_EQ(Load(kThin, &error), nullptr) << c.what;
    EXPECT_EQ(error, kThin + ": " + c.error) << c.what;
    // Whatever failed, no code of the image ran.
    EXPECT_TRUE(gAdds.empty()) << c.what;
    answers_ = saved;
  }
}

TEST_F(MachOImage, FilesWithoutThisMachinesImageAreRefused) {
  const std::string text = ::testing::TempDir() + "/not-macho.txt";
  std::ofstream(text) << "#!/bin/sh\necho hello\n";
  const std::string empty = ::testing::TempDir() + "/empty.dylib";
  std::ofstream{empty};
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {kDir + "/missing.dylib", "cannot be opened"},
      {empty, "not a Mach-O file (too short)"},
      {text, "not a Mach-O file"},
      {"/proc/self/exe", "not a Mach-O file"},  // this test program: ELF
  };
  std::vector<Case> foreign;
  if (kArch == "x86_64") {
    foreign = {{kDir + "/arm64.dylib", "a Mach-O file for arm64, not x86_64"},
               {kDir + "/arm64-only.dylib", "universal file without an x86_64 slice (it has arm64)"}};
  } else if (kArch == "arm64") {
    foreign = {{kDir + "/x86_64.dylib", "a Mach-O file for x86_64, not arm64"},
               {kDir + "/x86_64-only.dylib", "universal file without an arm64 slice (it has x86_64)"}};
  } else {
    foreign = {{kDir + "/x86_64.dylib", "a 64-bit Mach-O file, not i386"},
               {kUniversal, "universal file without an i386 slice (it has x86_64, arm64)"}};
  }
  for (const Case &c : foreign) {
    std::string error;
    EXPECT_EQ(Load(c.path, &error), nullptr) << c.path;
    EXPECT_EQ(error, c.path + ": " + c.error);
  }
  for (const Case &c : cases) {
    std::string error;
    EXPECT_EQ(Load(c.path, &error), nullptr) << c.path;
    EXPECT_EQ(error, c.path + ": " + c.error);
  }
}

// The header of a universal file is big-endian whatever the slices hold, so U32 can't read it. The
// widening before each shift keeps a top byte of 0x80 or more out of the sign bit of an int.
uint32_t BigEndian32(const Bytes &b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Where this machine's slice of a universal file ends.
size_t HostSliceEnd(const Bytes &b) {
  for (uint32_t i = 0; i < BigEndian32(b, 4); ++i) {
    const size_t entry = 8 + 20 * i;
    if (BigEndian32(b, entry) == kHostCpu) return BigEndian32(b, entry + 8) + BigEndian32(b, entry + 12);
  }
  ADD_FAILURE() << "no " << kArch << " slice";
  return 0;
}

// Every prefix of the thin file, and of the universal one up to the end of
// this machine's slice in steps: the image's last segment reaches the
// slice's end, so each must be refused, and none may be read past (the asan
// tier checks that).
TEST_F(MachOImage, EveryTruncatedFileIsAnError) {
  std::vector<std::pair<std::string, size_t>> files = {{kThin, 1}};
  if (!k32Bit) files.emplace_back(kUniversal, 97);
  for (const auto &[path, step] : files) {
    const Bytes whole = ReadFile(path);
    const size_t end = path == kThin ? whole.size() : HostSliceEnd(whole);
    for (size_t length = 0; length < end; length += step) {
      std::string error;
      auto image = macho::Image::Load(Bytes(whole.begin(), whole.begin() + length), "cut",
                                      Resolver(), &error);
      ASSERT_EQ(image, nullptr) << path << " cut to " << length;
      ASSERT_EQ(error.rfind("cut: ", 0), 0u) << error;
    }
  }
  EXPECT_TRUE(gAdds.empty());
}

TEST_F(MachOImage, ContradictoryFilesAreErrors) {
  const Bytes thin = ReadFile(kThin);
  constexpr uint32_t kSegment = k32Bit ? 0x01 : 0x19, kDyldInfoOnly = 0x80000022;
  // A segment's file offset, of the image's word size.
  auto putOffset = [](Bytes &b) {
    if (k32Bit) Put32(b, Command(b, kSegment) + 32, 0xFFFFF000);
    else Put64(b, Command(b, kSegment) + 40, ~uint64_t{0} - 4095);
  };
  // The first opcode of a stream with the given high nibble.
  auto opcode = [](const Bytes &b, uint32_t streamField, uint8_t op) {
    const size_t info = Command(b, kDyldInfoOnly);
    size_t at = U32(b, info + streamField);
    while ((b[at] & 0xF0) != op) ++at;
    return at;
  };
  struct Case {
    const char *what;
    std::function<void(Bytes &)> change;
    std::string error;
  } cases[] = {
      {"file type", [](Bytes &b) { Put32(b, 12, 2); }, "not a library or bundle (file type 2)"},
      {"flat namespace", [](Bytes &b) { Put32(b, 24, U32(b, 24) & ~0x80u); },
       "not linked for a two-level namespace"},
      {"command count", [](Bytes &b) { Put32(b, 16, 1000); },
       "load command " + std::to_string(U32(thin, 16)) + " runs past the load commands"},
      {"commands' size", [](Bytes &b) { Put32(b, 20, 0xFFFFFFF0); }, "load commands cut short"},
      {"command size", [](Bytes &b) { Put32(b, kHeaderSize + 4, 0); },
       "load command 0 runs past the load commands"},
      {"segment offset", putOffset, "segment __TEXT lies beyond the end of the file"},
      {"bind info offset", [](Bytes &b) { Put32(b, Command(b, kDyldInfoOnly) + 16, 0x7FFFFFF0); },
       "bind info lies beyond the end of the file"},
      {"rebase segment",
       [&](Bytes &b) { b[opcode(b, 8, 0x20)] |= 0x0F; },
       "rebase outside its segment, at 0x"},
      {"bind library", [&](Bytes &b) { b[opcode(b, 16, 0x10)] |= 0x0F; },
       "_fixture_host_base names library 15 of 2"},
  };
  for (const Case &c : cases) {
    Bytes file = thin;
    c.change(file);
    std::string error;
    EXPECT_EQ(macho::Image::Load(file, "bad", Resolver(), &error), nullptr) << c.what;
    EXPECT_EQ(error.rfind("bad: " + c.error, 0), 0u) << c.what << ": " << error;
  }

  // A universal file whose slice for this machine lies beyond its end.
  if (k32Bit) return;
  Bytes universal = ReadFile(kUniversal);
  for (size_t entry = 8; entry < 8 + 2 * 20; entry += 20) {
    if (BigEndian32(universal, entry) == kHostCpu) universal[entry + 8] = 0x7F;  // offset
  }
  std::string error;
  EXPECT_EQ(macho::Image::Load(universal, "bad", Resolver(), &error), nullptr);
  EXPECT_EQ(error, "bad: the " + kArch + " slice lies beyond the end of the file");
}

// Apple's callers extend an argument narrower than 32 bits, and Apple's
// code relies on it: fixture_widen(signed char, unsigned short) adds the
// registers as they come. A caller that leaves their upper bits unset (as
// AAPCS64 and System V allow, and GCC does: on aarch64 it passes the
// unsigned short 65534 as -2) gets a wrong sum; through
// CallerExtended, as the tests call a Mach-O image's methods, the sum is
// right whatever the bits above.
TEST_F(MachOImage, NarrowArgumentsReachTheImageExtendedAsApplesCallersPassThem) {
  auto image = Load(kThin);
  ASSERT_NE(image, nullptr);
  using Widen = int (*)(signed char, unsigned short);
  using Dirty = int (*)(uint32_t, uint32_t);  // the same registers, bits above set
  const Widen widen = Get<Widen>(*image, "_fixture_widen");
  constexpr uint32_t c = 0x12345685, s = 0x9876FFFE;  // -123 and 65534 below
  auto dirty = [](Widen fn) { return reinterpret_cast<Dirty>(reinterpret_cast<void (*)()>(fn)); };
  EXPECT_EQ(macho::CallerExtended(widen)(-123, 65534), 65411);
  EXPECT_EQ(dirty(macho::CallerExtended(widen))(c, s), 65411);
#if defined(__aarch64__)
  // The difference itself: the image's own code does not extend.
  EXPECT_NE(dirty(widen)(c, s), 65411);
#endif
}

#if defined(__aarch64__)
// Calls fn(argument) with x18 set to `sentinel`; x18 as the call left it.
extern "C" uint64_t CallWithX18(uint64_t (*fn)(uint64_t), uint64_t argument, uint64_t sentinel);
asm(".text\n"
    ".globl CallWithX18\n"
    ".type CallWithX18, %function\n"
    "CallWithX18:\n"
    "  stp x29, x30, [sp, #-32]!\n"
    "  mov x29, sp\n"
    "  str x18, [sp, #16]\n"
    "  mov x18, x2\n"
    "  mov x3, x0\n"
    "  mov x0, x1\n"
    "  blr x3\n"
    "  mov x0, x18\n"
    "  ldr x18, [sp, #16]\n"
    "  ldp x29, x30, [sp], #32\n"
    "  ret\n"
    ".size CallWithX18, .-CallWithX18\n");

// x18 is Apple's platform register: Apple's code never uses it, even a
// function that wants every register (fixture_busy, which compiled for
// Linux uses x18), so whatever this machine's code leaves there is safe,
// and nothing needs bridging.
TEST_F(MachOImage, ApplesCodeLeavesX18Alone) {
  auto image = Load(kThin);
  ASSERT_NE(image, nullptr);
  auto busy = Get<uint64_t (*)(uint64_t)>(*image, "_fixture_busy");
  constexpr uint64_t kSentinel = 0x5AFE18185AFE1818u;
  EXPECT_EQ(CallWithX18(busy, 7, kSentinel), kSentinel);
  EXPECT_EQ(CallWithX18(busy, 7, 0), 0u);
}
#endif

}  // namespace
