// Repeats: a copy whose destination starts g bits into its source run
// (0 < g < count) fills the destination with the pattern, its first g source
// bits, over and over (terms as in runs.h).
//
//   Pattern                the pattern of up to 64 bits, repeated through a
//                          64-bit register, and the 64 bits from any phase
//   RepeatSteps            per-g constants, so that no repeat divides
//   LeanRepeat             lean runs: a word (or a 16-byte vector) at a time
//   RepeatWordPattern      any run with g <= 64: opening bytes from the
//                          register, then the written span doubles
//   RepeatLongPattern      g > 64: a plain copy of the pattern, then the
//                          written span doubles
//
// A phase is a position within the pattern, 0 .. g - 1.
#include <string.h>

#include "kernels.h"
#include "runs.h"

namespace bits::engine {
namespace {

// gcd(g, 8).
constexpr unsigned GcdWith8(unsigned g) {
  return (g & 1) != 0 ? 1u : (g & 2) != 0 ? 2u : (g & 4) != 0 ? 4u : 8u;
}

// For patterns of g = 1..64 bits.
struct RepeatSteps {
  // 64 % g: how far into the pattern each 64-bit word starts past the last.
  uint8_t step[65];
  // (64 - b) % g for b = 0..7: the phase of the second word of a run that
  // starts at bit b of its first byte.
  uint8_t first[65][8];
  // The multiplier that puts a g-bit value at every multiple of g bits that
  // fits in 64.
  uint64_t spread[65];
  // Whole bytes of the run repeat every bytePeriod = g / gcd(g, 8) bytes;
  // stride is the largest multiple of it up to 16, or 0 when it exceeds 16.
  uint8_t bytePeriod[65];
  uint8_t stride[65];
  // ceil(2^16 / g): x % g == x - ((x * reciprocal[g]) >> 16) * g for
  // x < 1024.
  uint32_t reciprocal[65];
  constexpr RepeatSteps()
      : step(), first(), spread(), bytePeriod(), stride(), reciprocal() {
    for (unsigned g = 1; g <= 64; ++g) {
      step[g] = static_cast<uint8_t>(64 % g);
      for (unsigned b = 0; b < 8; ++b) first[g][b] = static_cast<uint8_t>((64 - b) % g);
      for (unsigned at = 0; at + g <= 64; at += g) spread[g] |= uint64_t(1) << at;
      const unsigned period = g / GcdWith8(g);
      bytePeriod[g] = static_cast<uint8_t>(period);
      stride[g] = static_cast<uint8_t>(period <= 16 ? 16 / period * period : 0);
      reciprocal[g] = (65536 + g - 1) / g;
    }
  }
};
constexpr RepeatSteps kSteps;

// A pattern of g (1..64) bits. hi holds pattern bits 0..63 of the run it
// makes (bit i from the top is pattern bit i % g), lo bits 64..127, which
// go on from phase `step` = 64 % g.
struct Pattern {
  unsigned g;
  unsigned step;
  uint64_t hi;
  uint64_t lo;

  // From the g pattern bits, top-aligned in v with the rest zero.
  VH_INLINE Pattern(uint64_t v, unsigned length) : g(length), step(kSteps.step[length]) {
    // The copies at multiples of g that fit end `step` bits from the
    // bottom, where the first `step` pattern bits follow.
    const uint64_t x = v >> (64 - g);
    hi = (x * kSteps.spread[g]) << step | (x >> 1) >> (g - 1 - step);
    // Bit 64 + i is bit (64 + i) mod g: past 64 - step, one period back.
    lo = step == 0 ? hi : hi << step | ((hi >> (g - step)) & ((uint64_t(1) << step) - 1));
  }

  // The 64 run bits from phase `phase` (0 .. g - 1) on.
  VH_INLINE uint64_t At(unsigned phase) const { return hi << phase | (lo >> 1) >> (63 - phase); }

  // The 64 run bits that follow `word`. They start step bits further into
  // the pattern, and as 64 - step is a whole number of periods (and
  // 2 step < 64), they are `word` shifted up by step, the last step bits
  // repeating the ones that follow the shift.
  VH_INLINE uint64_t Next(uint64_t word) const {
    const uint64_t up = word << step;
    return up | (up >> 1) >> (63 - step);
  }
};

// The pattern of a repeat: the first g source bits, read before anything
// is written.
VH_INLINE Pattern ReadPattern(Position s, unsigned g) { return Pattern(ReadBits(s.byte, s.bit, g), g); }

// g <= 64, any run with g < count. The opening bytes are written
// from the register, then the written span doubles, byte-aligned, until it
// holds every whole byte of the run.
void RepeatWordPattern(Position s, Position d, unsigned g, uint64_t count) {
  const Pattern pattern = ReadPattern(s, g);
  if (count <= 64) {
    WriteBits(d.byte, d.bit, static_cast<unsigned>(count), pattern.At(0));
    return;
  }
  uint8_t *out = d.byte;
  uint64_t done = 0;  // bits written so far
  if (d.bit != 0) {
    done = 8 - d.bit;
    WriteByteBits(out, d.bit, static_cast<unsigned>(done),
                  static_cast<unsigned>(pattern.At(0) >> 56));
    ++out;
  }
  auto bytes = static_cast<size_t>((count - done) >> 3);
  auto rest = static_cast<unsigned>((count - done) & 7);
  // Written from the register: all of it when short, else a whole number
  // of byte periods to double from.
  const unsigned period = kSteps.bytePeriod[g];
  size_t opening = (256u + period - 1) / period * period;
  if (opening > bytes) opening = bytes;
  auto phase = static_cast<unsigned>(done) % g;
  size_t j = 0;
  for (; opening - j >= 8; j += 8) {
    StoreBigEndian64(out + j, pattern.At(phase));
    phase += pattern.step;
    if (phase >= g) phase -= g;
  }
  if (j < opening) {
    uint64_t v = pattern.At(phase);
    for (size_t k = j; k < opening; ++k, v <<= 8) out[k] = static_cast<uint8_t>(v >> 56);
  }
  for (size_t filled = opening; filled < bytes;) {
    size_t n = filled < bytes - filled ? filled : bytes - filled;
    memcpy(out + filled, out, n);
    filled += n;
  }
  if (rest != 0) {
    // The phase at byte `bytes`, from the one at byte j.
    auto tailPhase = static_cast<unsigned>((phase + 8 * static_cast<uint64_t>(bytes - j)) % g);
    WriteByteBits(out + bytes, 0, rest, static_cast<unsigned>(pattern.At(tailPhase) >> 56));
  }
}

// g > 64: the pattern lies wholly ahead of the destination, so it goes out
// by a plain copy. After it the destination's first `filled` bits are a
// whole number of periods, so copying them on (never onto themselves)
// continues the pattern.
void RepeatLongPattern(Position s, Position d, uint64_t g, uint64_t count) {
  CopyForward(s, d, g);
  for (uint64_t filled = g; filled < count;) {
    uint64_t n = filled < count - filled ? filled : count - filled;
    CopyForward(d, Ahead(d, filled), n);
    filled += n;
  }
}

}  // namespace

// Lean runs, g <= 64: stored from the register pattern, 64-bit words or
// 16-byte vectors at a time, with no division and no second pass.
VH_NOINLINE void LeanRepeat(Position s, Position d, unsigned g, unsigned count) {
  const Pattern pattern = ReadPattern(s, g);
  const Edges e(d.bit, count);
  uint8_t *out = d.byte;
  const size_t bytes = e.last + 1;  // 9..128
  const size_t words = bytes >> 3;
  const uint8_t end = out[e.last];
  // Word 0 starts d.bit bits before the run: its first byte keeps those bits.
  uint64_t word = pattern.hi >> d.bit;
  StoreBigEndian64(out, word | static_cast<uint64_t>(out[0] & ~e.firstMask) << 56);
  // Word 1 starts at run bit 64 - d.bit; each word after it is Next of the
  // one before.
  const unsigned phase = kSteps.first[g][d.bit];
  uint64_t next = pattern.At(phase);
  const unsigned stride = kSteps.stride[g];
  const uint64_t keep = ~e.lastMask & 0xFFu;
  if (pattern.step == 0) {
    // g divides 64: every word is the same.
    for (size_t i = 1; i < words; ++i) StoreBigEndian64(out + 8 * i, next);
    if (words > 1) word = next;
  } else if (stride != 0 && bytes >= 24) {
    // From byte 8 on the bytes repeat every stride bytes: words 1 and 2 go
    // out as one 16-byte vector every stride bytes, and the last 16 bytes
    // (which those stores may leave short of the end) from the pattern at
    // their own phase, 8 * (bytes - 24) bits on from word 1's.
    const uint64_t pair[2] = {ToBigEndian64(next), ToBigEndian64(pattern.Next(next))};
    Vector16 v;
    Load(v, reinterpret_cast<const uint8_t *>(pair));
    for (size_t at = 8; at + 16 <= bytes; at += stride) Store(out + at, v);
    const auto bits = static_cast<uint32_t>(phase + 8 * (bytes - 24));
    const auto tail = static_cast<unsigned>(bits - ((bits * kSteps.reciprocal[g]) >> 16) * g);
    const uint64_t first = pattern.At(tail);
    StoreBigEndian64(out + bytes - 16, first);
    StoreBigEndian64(out + bytes - 8, (pattern.Next(first) & ~keep) | (end & keep));
    return;
  } else {
    for (size_t i = 1; i < words; ++i) {
      StoreBigEndian64(out + 8 * i, next);
      word = next;
      next = pattern.Next(next);
    }
  }
  // The last 8 bytes, ending at the run's last byte: `word` (word
  // `words - 1`) followed by the start of `next` (word `words`).
  const unsigned into = 8 * static_cast<unsigned>(bytes & 7);
  uint64_t last = (bytes & 7) == 0 ? word : word << into | next >> (64 - into);
  last = (last & ~keep) | (end & keep);
  StoreBigEndian64(out + bytes - 8, last);
}

VH_NOINLINE void Repeat(Position s, Position d, uint64_t g, uint64_t count) {
  if (g > 64) {
    RepeatLongPattern(s, d, g, count);
  } else {
    RepeatWordPattern(s, d, static_cast<unsigned>(g), count);
  }
}

}  // namespace bits::engine
