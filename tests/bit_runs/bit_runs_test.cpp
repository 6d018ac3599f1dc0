// The word-at-a-time bit-run engine against the one-bit walk.
//
// Random cases: at least a million per run (fewer in sanitizer builds),
// seeded afresh each run and printed, so a failure names its seed and case.
//   VH_BIT_RUNS_SEED=n    replay a run with seed n
//   VH_BIT_RUNS_LONG=1    the long run: ten million cases
//   VH_BIT_RUNS_CASES=n   exactly n cases
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bit_run_cases.h"

namespace {

using bitcases::Bytes;
using bitcases::Case;

#if defined(__SANITIZE_ADDRESS__)
#define VH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VH_ASAN 1
#endif
#endif
#if VH_ASAN
constexpr bool kSanitized = true;
}  // namespace
#include <sanitizer/asan_interface.h>
namespace {
#else
constexpr bool kSanitized = false;
#endif

// Under AddressSanitizer, the bytes of `buffer` before `first` and after
// `last` are unreadable while it lives, so a read outside a run placed
// inside a larger buffer is reported (before `first` only from its 8-byte
// granule on: AddressSanitizer keeps no finer state there).
class OnlyReadable {
 public:
  OnlyReadable(Bytes &buffer, const uint8_t *first, const uint8_t *last) : buffer_(buffer) {
#if VH_ASAN
    uint8_t *begin = buffer.data(), *end = buffer.data() + buffer.size();
    ASAN_POISON_MEMORY_REGION(begin, static_cast<size_t>(first - begin));
    ASAN_POISON_MEMORY_REGION(last + 1, static_cast<size_t>(end - (last + 1)));
#else
    (void)first;
    (void)last;
#endif
  }
  ~OnlyReadable() {
#if VH_ASAN
    ASAN_UNPOISON_MEMORY_REGION(buffer_.data(), buffer_.size());
#endif
  }
  OnlyReadable(const OnlyReadable &) = delete;
  OnlyReadable &operator=(const OnlyReadable &) = delete;

 private:
  Bytes &buffer_;
};

uint64_t EnvNumber(const char *name, uint64_t otherwise) {
  const char *text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 0) : otherwise;
}

uint64_t TotalCases() {
  uint64_t standard = kSanitized ? 300'000 : 1'000'000;
  if (EnvNumber("VH_BIT_RUNS_LONG", 0) != 0) standard = 10'000'000;
  return EnvNumber("VH_BIT_RUNS_CASES", standard);
}

uint64_t RunSeed() {
  static const uint64_t seed =
      EnvNumber("VH_BIT_RUNS_SEED",
                static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  return seed;
}

// splitmix64: small, fast, and good enough to spread cases.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  uint64_t Below(uint64_t n) { return Next() % n; }
  int64_t Range(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(Below(static_cast<uint64_t>(hi - lo) + 1));
  }
  bool Percent(unsigned p) { return Below(100) < p; }

 private:
  uint64_t state_;
};

// Counts from -2 to 8192, most of them 0 to 130.
int64_t PickCount(Rng &rng) {
  uint64_t pick = rng.Below(20);
  if (pick == 0) return rng.Range(-2, 0);
  if (pick < 13) return rng.Range(0, 130);
  if (pick < 18) return rng.Range(131, 1100);
  return rng.Range(1101, 8192);
}

// Byte and bit offsets from -16 to 4096, most of them small.
int64_t PickOffset(Rng &rng) {
  uint64_t pick = rng.Below(16);
  if (pick == 0) return rng.Range(-16, -1);
  if (pick < 11) return rng.Range(0, 23);
  if (pick < 15) return rng.Range(0, 200);
  return rng.Range(0, 4096);
}

// Contents: mostly random bytes; sometimes all zeros or all ones, where a
// lost or stray bit stands out.
Bytes Fill(Rng &rng, size_t size) {
  Bytes bytes(size);
  uint64_t kind = rng.Below(10);
  for (auto &byte : bytes) {
    byte = kind == 0 ? 0x00 : kind == 1 ? 0xFF : static_cast<uint8_t>(rng.Next());
  }
  return bytes;
}

// The size a block needs for its runs, with some slack after them.
size_t FitBlock(Rng &rng, int64_t &byteA, int64_t bitA, int64_t *byteB, int64_t bitB,
                int64_t count) {
  size_t size = bitcases::Fit(byteA, bitA, byteB, bitB, count);
  return size + (rng.Percent(50) ? 0 : static_cast<size_t>(rng.Range(1, 9)));
}

enum class Kind { kCopyBetween, kCopyWithin, kCompare };

struct Generated {
  Case c;
  Bytes a, b;
};

// A destination run in A's block whose distance in bits from the source is
// chosen to give every overlap case: none (g = 0), destination first
// (g < 0), repetition (0 < g < count), and apart.
void PickDistance(Rng &rng, Case &c) {
  int64_t count = c.count > 0 ? c.count : 1;
  int64_t g;
  switch (rng.Below(8)) {
    case 0:
      g = 0;
      break;
    case 1:
    case 2:
      g = -rng.Range(1, count + 9);
      break;
    case 3:
    case 4:
    case 5:
      g = count > 1 ? rng.Range(1, rng.Percent(50) ? std::min<int64_t>(count - 1, 70) : count - 1)
                    : 1;
      break;
    case 6:
      g = rng.Range(count, count + 80);
      break;
    default:
      c.byteB = PickOffset(rng);
      c.bitB = PickOffset(rng);
      return;
  }
  // The destination's first bit, split into a byte and a bit offset.
  int64_t at = 8 * c.byteA + c.bitA + g;
  c.bitB = (at & 7) + 8 * rng.Range(0, 3);
  c.byteB = (at - c.bitB) / 8;
}

Generated Generate(Rng &rng, Kind kind) {
  Generated out;
  Case &c = out.c;
  c.compare = kind == Kind::kCompare;
  c.oneBlock = kind == Kind::kCopyWithin || (c.compare && rng.Percent(25));
  c.count = PickCount(rng);
  c.byteA = PickOffset(rng);
  c.bitA = PickOffset(rng);
  if (c.oneBlock && !c.compare) {
    PickDistance(rng, c);
  } else {
    c.byteB = PickOffset(rng);
    c.bitB = PickOffset(rng);
  }
  if (c.oneBlock) {
    out.a = Fill(rng, FitBlock(rng, c.byteA, c.bitA, &c.byteB, c.bitB, c.count));
  } else {
    out.a = Fill(rng, FitBlock(rng, c.byteA, c.bitA, nullptr, 0, c.count));
    out.b = Fill(rng, FitBlock(rng, c.byteB, c.bitB, nullptr, 0, c.count));
  }
  if (c.compare && c.count > 0 && !rng.Percent(20)) {
    // Mostly runs that start out equal, then perhaps one bit changed.
    Bytes &other = c.oneBlock ? out.a : out.b;
    if (!c.oneBlock || c.byteA != c.byteB || c.bitA != c.bitB) {
      bits::CopyRunWalk(bitcases::Base(out.a, c.byteA), c.bitA, bitcases::Base(other, c.byteB),
                        c.bitB, c.count);
    }
    if (rng.Percent(50)) {
      int64_t bit = c.bitB + rng.Range(0, c.count - 1);
      int64_t byte = c.byteB + (bit >> 3);
      other[static_cast<size_t>(byte)] ^= static_cast<uint8_t>(0x80u >> (bit & 7));
    }
  }
  return out;
}

// The kernels this processor offers the engine: every width it runs (16
// always), each compare both with and without the aligned reads where it
// has them.
std::vector<bits::KernelChoice> KernelChoices() {
  std::vector<bits::KernelChoice> choices;
  for (int limit : {16, 32, 64}) {
    for (bool aligned : {false, true}) {
      bits::KernelChoice k = bits::LimitKernels(limit, aligned);
      if (choices.empty() || choices.back().width != k.width ||
          choices.back().aligned != k.aligned) {
        choices.push_back(k);
      }
    }
  }
  bits::LimitVectorWidth(64);
  return choices;
}

std::string Name(const bits::KernelChoice &k) {
  return std::to_string(k.width) + (k.aligned ? " aligned" : "");
}

// Runs `share` of the run's cases of one kind, taking turns with every
// kernel choice; stops at the first failure.
void RunRandom(Kind kind, double share, uint64_t stream) {
  const uint64_t seed = RunSeed();
  const auto cases = static_cast<uint64_t>(static_cast<double>(TotalCases()) * share + 0.5);
  const std::vector<bits::KernelChoice> choices = KernelChoices();
  std::printf("seed %llu (VH_BIT_RUNS_SEED), %llu cases, vector widths",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(cases));
  for (const bits::KernelChoice &k : choices) std::printf(" %s", Name(k).c_str());
  std::printf("\n");
  struct Restore {
    ~Restore() { bits::LimitVectorWidth(64); }
  } restore;
  for (uint64_t i = 0; i < cases; ++i) {
    const bits::KernelChoice &k = choices[static_cast<size_t>(i % choices.size())];
    bits::LimitKernels(k.width, k.aligned);
    Rng rng(seed ^ (stream << 56) ^ (i * 0xD1B54A32D192ED03u));
    Generated g = Generate(rng, kind);
    std::string difference = bitcases::Check(g.c, g.a, g.b);
    if (!difference.empty()) {
      FAIL() << "seed " << seed << " case " << i << " (vector width " << Name(k)
             << "): " << bitcases::Describe(g.c, g.a, g.b) << "\n  " << difference;
    }
  }
}

TEST(BitRunsRandom, CopyBetweenBlocks) { RunRandom(Kind::kCopyBetween, 0.3, 1); }
TEST(BitRunsRandom, CopyWithinOneBlock) { RunRandom(Kind::kCopyWithin, 0.4, 2); }
TEST(BitRunsRandom, Compare) { RunRandom(Kind::kCompare, 0.3, 3); }

// Every pairing of in-byte alignments (with offsets past the first byte)
// and every short distance within one block, for runs of `count` bits.
void SweepAlignments(Rng &rng, int64_t count) {
  for (int64_t bitA = 0; bitA < 16; ++bitA) {
    for (int64_t bitB = 0; bitB < 16; ++bitB) {
      Case c;
      c.bitA = bitA;
      c.bitB = bitB;
      c.count = count;
      size_t size = static_cast<size_t>(bitcases::LastByte(0, 15, count) + 1);
      Bytes a = Fill(rng, size), b = Fill(rng, size);
      for (bool compare : {false, true}) {
        c.compare = compare;
        if (compare) b = a;  // equal when the alignments match
        std::string difference = bitcases::Check(c, a, b);
        ASSERT_TRUE(difference.empty()) << bitcases::Describe(c, a, b) << "\n  " << difference;
      }
    }
    // One block, the destination g bits from the source.
    for (int64_t g = -80; g <= 80; ++g) {
      Case c;
      c.oneBlock = true;
      c.count = count;
      c.byteA = 12;
      c.bitA = bitA;
      c.bitB = bitA + g + 96;  // from byte 0
      size_t size = static_cast<size_t>(std::max(bitcases::LastByte(c.byteA, c.bitA, count),
                                                 bitcases::LastByte(0, c.bitB, count)) +
                                        1);
      Bytes a = Fill(rng, size);
      std::string difference = bitcases::Check(c, a, a);
      ASSERT_TRUE(difference.empty()) << bitcases::Describe(c, a, a) << "\n  " << difference;
    }
  }
}

// Every count up to 200, where head, body and tail of a run meet.
TEST(BitRunsSweep, ShortRunsAtEveryAlignment) {
  Rng rng(RunSeed());
  for (int64_t count = 0; count <= 200; ++count) {
    SweepAlignments(rng, count);
    if (HasFatalFailure()) return;
  }
}

// The counts around a thousand bits, where short runs hand over to long ones.
TEST(BitRunsSweep, RunsOfAboutAThousandBits) {
  Rng rng(RunSeed());
  for (int64_t count : {1008, 1015, 1016, 1017, 1024}) {
    SweepAlignments(rng, count);
    if (HasFatalFailure()) return;
  }
}

// Long compares at different in-byte positions, with the two runs at every
// offset from each other within a 64-byte line, at lengths where the
// aligned loops of the kernels start, end early or late: equal runs compare
// equal under every kernel, a single differing bit (at the start, in the
// first bytes, in the loop, in the last bytes, at the end) is found, and
// (under AddressSanitizer) no kernel reads outside the runs' bytes.
void FlipBit(uint8_t *base, int64_t bit) {
  base[bit >> 3] = static_cast<uint8_t>(base[bit >> 3] ^ (0x80u >> (bit & 7)));
}

TEST(BitRunsSweep, LongComparesAtEveryLineOffset) {
  struct Restore {
    ~Restore() { bits::LimitVectorWidth(64); }
  } restore;
  const std::vector<bits::KernelChoice> choices = KernelChoices();
  Rng rng(RunSeed());
  const size_t kRoom = 64 + 2100;
  for (int64_t bytes : {600, 640, 704, 767, 1024, 1279, 2049}) {
    for (size_t offset = 0; offset < 64; ++offset) {
      for (size_t offsetB : {0, 40}) {
        // a `offset` bytes and b `offsetB` bytes past a line (buffers of
        // our own, so that the line offsets are what the test says); bit 3
        // or 10 of a against bit 5 of b, so b's bytes start a byte later.
        const int64_t bitA = offsetB == 0 ? 3 : 10;
        Bytes a = Fill(rng, kRoom + 64), b = Fill(rng, kRoom + 64);
        const size_t lineA = (0 - reinterpret_cast<uintptr_t>(a.data())) & 63;
        const size_t lineB = (0 - reinterpret_cast<uintptr_t>(b.data())) & 63;
        uint8_t *baseA = a.data() + lineA + offset;
        uint8_t *baseB = b.data() + lineB + offsetB;
        const int64_t bitB = 5, count = bytes * 8 - 16;
        bits::CopyRunWalk(baseA, bitA, baseB, bitB, count);
        for (int64_t flip : {int64_t(-1), int64_t(0), int64_t(37), int64_t(500),
                             count / 2, count - 300, count - 1}) {
          if (flip >= 0) FlipBit(baseB, bitB + flip);
          // Only the runs' own bytes are readable meanwhile.
          OnlyReadable onlyA(a, baseA + (bitA >> 3), baseA + ((bitA + count - 1) >> 3));
          OnlyReadable onlyB(b, baseB + (bitB >> 3), baseB + ((bitB + count - 1) >> 3));
          for (const bits::KernelChoice &k : choices) {
            bits::LimitKernels(k.width, k.aligned);
            ASSERT_EQ(bits::CompareRuns(baseA, bitA, baseB, bitB, count), flip < 0)
                << "kernels " << Name(k) << ", " << bytes << " bytes, a " << offset
                << " bytes past a line, bit " << bitA << ", bit " << flip << " changed";
          }
          if (flip >= 0) FlipBit(baseB, bitB + flip);  // back
        }
      }
    }
  }
}

// Repetition of patterns up to 64 bits goes word by word up to about a
// thousand bits and by doubling beyond: every pattern length and alignment
// on both sides of that change, and at run lengths that end a word early,
// exactly, or late.
TEST(BitRunsSweep, RepeatAroundTheWordByWordLimit) {
  Rng rng(RunSeed());
  for (int64_t count : {65, 71, 72, 73, 127, 128, 129, 1008, 1009, 1015, 1016, 1017, 1024}) {
    for (int64_t bitA = 0; bitA < 8; ++bitA) {
      for (int64_t g = 1; g <= 65; ++g) {
        Case c;
        c.oneBlock = true;
        c.count = count;
        c.byteA = 3;
        c.bitA = bitA;
        c.bitB = 24 + bitA + g;  // from byte 0
        size_t size = static_cast<size_t>(bitcases::LastByte(0, c.bitB, count) + 1);
        Bytes a = Fill(rng, size);
        std::string difference = bitcases::Check(c, a, a);
        ASSERT_TRUE(difference.empty()) << bitcases::Describe(c, a, a) << "\n  " << difference;
      }
    }
  }
}

// Known results, so that the walk itself is held to the numbering: bit 0 is
// a byte's most significant bit, a run may overlap itself, and a negative
// bit position counts back from the base: bit -1 is bit 7 of the byte
// before it.
TEST(BitRunsKnown, CopyResults) {
  struct Known {
    const char *what;
    Bytes src;  // empty: the copy is within dst
    int64_t srcByte, srcBit;
    Bytes dst;
    int64_t dstByte, dstBit, count;
    Bytes expected;
  } cases[] = {
      {"from bit 4 to bit 0", {0x5A, 0xC3}, 0, 4, {0, 0}, 0, 0, 8, {0xAC, 0}},
      {"from bit 0 to bit 4", {0x5A, 0xC3}, 0, 0, {0, 0}, 0, 4, 8, {0x05, 0xA0}},
      {"across byte offsets",
       {0x00, 0xF0, 0x0F},
       1,
       2,
       {0x11, 0x22, 0x33, 0x44, 0x00},
       2,
       6,
       12,
       {0x11, 0x22, 0x33, 0x00, 0xC0}},
      {"one 0 bit onto 0xAA", {0x00}, 0, 0, {0xAA}, 0, 0, 1, {0x2A}},
      {"repeating three bits", {}, 0, 0, {0xA5, 0x3C, 0x0F}, 0, 3, 16, {0xB6, 0xDB, 0x6F}},
      {"destination first", {}, 0, 3, {0xA5, 0x3C, 0x0F}, 0, 0, 16, {0x29, 0xE0, 0x0F}},
      {"onto itself", {}, 0, 0, {0xA5, 0x3C, 0x0F}, 0, 0, 16, {0xA5, 0x3C, 0x0F}},
      {"repeating one bit over 70",
       {},
       0,
       0,
       Bytes(10, 0x80),
       0,
       1,
       70,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x80}},
      // From bit 0 of byte 0 to bit 4 of byte 0, both counted back from byte 1.
      {"negative bit offsets", {0xFF, 0xFF}, 1, -8, {0x00, 0x00}, 1, -4, 12, {0x0F, 0xFF}},
      {"bit -1 is bit 7 of the byte before", {0x01, 0x00}, 1, -1, {0x00, 0x00}, 2, -2, 2,
       {0x00, 0x02}},
      {"100 bits, bit -3 of byte 2 to bit -20 of byte 3",
       {0x00, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       2,
       -3,
       Bytes(14, 0x00),
       3,
       -20,
       100,
       {0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
  };
  for (const Known &k : cases) {
    for (bool fast : {false, true}) {
      Bytes dst = k.dst;
      Bytes src = k.src;
      uint8_t *srcBase = (src.empty() ? dst.data() : src.data()) + k.srcByte;
      auto copy = fast ? bits::CopyRun : bits::CopyRunWalk;
      copy(srcBase, k.srcBit, dst.data() + k.dstByte, k.dstBit, k.count);
      EXPECT_EQ(dst, k.expected) << k.what << (fast ? " (engine)" : " (walk)");
    }
  }
}

Bytes LastChanged(Bytes bytes) {
  bytes.back() ^= 1;
  return bytes;
}

TEST(BitRunsKnown, CompareResults) {
  struct Known {
    const char *what;
    Bytes a;
    int64_t bitA;
    Bytes b;
    int64_t bitB, count;
    bool equal;
  } cases[] = {
      {"differ in bit 5", {0xAB}, 0, {0xAF}, 0, 8, false},
      {"agree before bit 5", {0xAB}, 0, {0xAF}, 0, 5, true},
      {"shifted by 4", {0x0A, 0xB0}, 4, {0xAB}, 0, 8, true},
      {"differ in bit 20", {0, 0, 0, 0, 0}, 0, {0, 0, 0x08, 0, 0}, 0, 40, false},
      {"agree before bit 20", {0, 0, 0, 0, 0}, 0, {0, 0, 0x08, 0, 0}, 0, 20, true},
      {"differ in the last of 200", Bytes(25, 0x3C), 0, LastChanged(Bytes(25, 0x3C)), 0, 200,
       false},
      {"agree in the first 199", Bytes(25, 0x3C), 0, LastChanged(Bytes(25, 0x3C)), 0, 199, true},
  };
  for (const Known &k : cases) {
    Bytes a = k.a, b = k.b;
    EXPECT_EQ(bits::CompareRunsWalk(a.data(), k.bitA, b.data(), k.bitB, k.count), k.equal)
        << k.what << " (walk)";
    EXPECT_EQ(bits::CompareRuns(a.data(), k.bitA, b.data(), k.bitB, k.count), k.equal)
        << k.what << " (engine)";
  }
}

}  // namespace
