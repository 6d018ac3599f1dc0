// The word-at-a-time bit-run engine. Its results equal the forward one-bit
// walk (bit_runs_walk.cpp) on every byte, overlap included:
//
//   - runs whose bytes don't meet, and runs in one block where the
//     destination starts before the source, are a plain copy of the source
//     bits as they were (a forward copy that reads every chunk before it
//     writes it);
//   - a destination that starts at the source's first bit leaves memory as
//     it is;
//   - a destination that starts g bits into the source run (0 < g < count)
//     receives the first g source bits repeated: those bits go out first,
//     then the copied span doubles until the run is full.
//
// Only bytes that a run covers are ever read, only bytes of the destination
// run are written, and a partial first or last destination byte keeps its
// other bits. Word loads and stores go through memcpy (no alignment or
// aliasing assumptions); nothing is allocated.
//
// Runs that touch a negative bit position (where the numbering gives empty
// masks), and runs too long to address, take the walk itself.
#include <climits>
#include <cstddef>
#include <cstring>

#include "bit_numbering.h"
#include "bit_runs.h"

namespace bits {
namespace {

// The widest register every target handles natively.
#if UINTPTR_MAX > 0xFFFFFFFFu
using Word = uint64_t;
#else
using Word = uint32_t;
#endif
constexpr size_t kWordBytes = sizeof(Word);
// Words loaded before any of them is stored, in the bulk loops.
constexpr size_t kChunkWords = 8;
constexpr size_t kChunkBytes = kChunkWords * kWordBytes;

inline Word LoadWord(const uint8_t *p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline void StoreWord(uint8_t *p, Word w) { std::memcpy(p, &w, sizeof w); }

// The byte b in every byte of a word.
constexpr Word Spread(unsigned b) { return static_cast<Word>(~Word(0) / 0xFFu * (b & 0xFFu)); }

// Byte j of the result is (p[j] << shift | p[j + 1] >> (8 - shift)) & 0xFF,
// for shift 1..7: the bytes of a run that starts at bit `shift` of p.
// hi = Spread(0xFF << shift). Each byte lane is masked on its own, so the
// result is the same on little- and big-endian machines. Reads p[0..W].
inline Word ShiftedWord(const uint8_t *p, unsigned shift, Word hi) {
  return static_cast<Word>(((LoadWord(p) << shift) & hi) |
                           ((LoadWord(p + 1) >> (8 - shift)) & static_cast<Word>(~hi)));
}

inline uint64_t LoadBigEndian64(const uint8_t *p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#elif !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
#error "unknown byte order"
#endif
  return v;
}

inline void StoreBigEndian64(uint8_t *p, uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  std::memcpy(p, &v, sizeof v);
}

// The top n bits of a 64-bit value, n in 1..64.
inline uint64_t TopMask(unsigned n) { return n >= 64 ? ~uint64_t(0) : ~(~uint64_t(0) >> n); }

// n bits (1..64) starting at bit b (0..7) of p, in the top n bits of the
// result, the rest zero. Reads exactly the bytes those bits lie in.
inline uint64_t ReadBits(const uint8_t *p, unsigned b, unsigned n) {
  unsigned bytes = (b + n + 7) >> 3;  // 1..9
  uint64_t v;
  if (bytes >= 8) {
    v = LoadBigEndian64(p) << b;
    if (bytes == 9) v |= static_cast<uint64_t>(p[8] >> (8 - b));
  } else {
    v = 0;
    for (unsigned i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (56 - 8 * i);
    v <<= b;
  }
  return v & TopMask(n);
}

// Writes the top n bits (1..64) of v to the n bits starting at bit b (0..7)
// of p. Touches exactly the bytes those bits lie in; the other bits of a
// partial byte keep their values.
inline void WriteBits(uint8_t *p, unsigned b, unsigned n, uint64_t v) {
  uint64_t m = TopMask(n);
  v &= m;
  unsigned bytes = (b + n + 7) >> 3;  // 1..9
  uint64_t hv = v >> b;
  uint64_t hm = m >> b;
  unsigned head = bytes < 8 ? bytes : 8;
  for (unsigned i = 0; i < head; ++i) {
    unsigned shift = 56 - 8 * i;
    auto mask = static_cast<uint8_t>(hm >> shift);
    auto value = static_cast<uint8_t>(hv >> shift);
    p[i] = mask == 0xFF ? value : static_cast<uint8_t>((p[i] & ~mask) | value);
  }
  if (bytes == 9) {
    auto mask = static_cast<uint8_t>(m << (8 - b));
    auto value = static_cast<uint8_t>(v << (8 - b));
    p[8] = static_cast<uint8_t>((p[8] & ~mask) | value);
  }
}

// Moves a run position forward by n bits.
inline void Advance(const uint8_t *&p, unsigned &b, uint64_t n) {
  uint64_t bit = b + n;
  p += static_cast<size_t>(bit >> 3);
  b = static_cast<unsigned>(bit & 7);
}

// d[j] = s[j] << shift | s[j + 1] >> (8 - shift) for j < n (shift 1..7);
// reads s[0..n]. Each chunk is read in full before any of it is written, so
// a destination that lies before its source in one block (d <= s) is
// filled from the source as it was.
void ShiftCopyBytes(uint8_t *d, const uint8_t *s, unsigned shift, size_t n) {
  const Word hi = Spread(0xFFu << shift);
  size_t j = 0;
  for (; n - j >= kChunkBytes; j += kChunkBytes) {
    Word w[kChunkWords];
    for (size_t k = 0; k < kChunkWords; ++k) w[k] = ShiftedWord(s + j + k * kWordBytes, shift, hi);
    for (size_t k = 0; k < kChunkWords; ++k) StoreWord(d + j + k * kWordBytes, w[k]);
  }
  for (; n - j >= kWordBytes; j += kWordBytes) StoreWord(d + j, ShiftedWord(s + j, shift, hi));
  for (; j < n; ++j) d[j] = static_cast<uint8_t>(s[j] << shift | s[j + 1] >> (8 - shift));
}

// Copies count (>= 1) bits from (s, sb) to (d, db), chunk by chunk from the
// front: right for runs whose bits don't overlap and for a destination that
// starts before its source.
void CopyForward(const uint8_t *s, unsigned sb, uint8_t *d, unsigned db, uint64_t count) {
  if (count <= 64) {
    WriteBits(d, db, static_cast<unsigned>(count), ReadBits(s, sb, static_cast<unsigned>(count)));
    return;
  }
  if (db != 0) {
    unsigned n = 8 - db;
    WriteBits(d, db, n, ReadBits(s, sb, n));
    Advance(s, sb, n);
    ++d;
    count -= n;
  }
  auto bytes = static_cast<size_t>(count >> 3);
  auto rest = static_cast<unsigned>(count & 7);
  if (sb == 0) {
    std::memmove(d, s, bytes);
  } else {
    ShiftCopyBytes(d, s, sb, bytes);
  }
  if (rest != 0) WriteBits(d + bytes, 0, rest, ReadBits(s + bytes, sb, rest));
}

// 128 bits, hi first: the opening bits of a pattern that repeats every
// `period` bits.
struct Pattern {
  uint64_t hi = 0;
  uint64_t lo = 0;

  // From the period's bits, top-aligned in v (period 1..64).
  Pattern(uint64_t v, unsigned period) : hi(v) {
    for (unsigned len = period; len < 128; len *= 2) {
      if (len >= 64) {
        lo |= hi >> (len - 64);
      } else {
        lo |= lo >> len | hi << (64 - len);
        hi |= hi >> len;
      }
    }
  }

  // The 64 pattern bits from `phase` (0 .. period - 1) on.
  uint64_t At(unsigned phase) const { return phase == 0 ? hi : hi << phase | lo >> (64 - phase); }
};

// Greatest common divisor of g and 8.
inline unsigned GcdWith8(uint64_t g) {
  return (g & 1) != 0 ? 1u : (g & 2) != 0 ? 2u : (g & 4) != 0 ? 4u : 8u;
}

// The destination starts g bits into the source run, 0 < g <= 64, g < count:
// the run becomes the first g source bits repeated. They are read first;
// then the opening bytes are written from a register and the written span
// doubles, byte-aligned, until it holds every whole byte of the run.
void RepeatShort(const uint8_t *s, unsigned sb, uint8_t *d, unsigned db, unsigned g,
                 uint64_t count) {
  const Pattern pattern(ReadBits(s, sb, g), g);
  if (count <= 64) {
    WriteBits(d, db, static_cast<unsigned>(count), pattern.At(0));
    return;
  }
  uint64_t done = 0;  // bits written so far
  if (db != 0) {
    done = 8 - db;
    WriteBits(d, db, static_cast<unsigned>(done), pattern.At(0));
    ++d;
  }
  auto bytes = static_cast<size_t>((count - done) >> 3);
  auto rest = static_cast<unsigned>((count - done) & 7);
  // Whole bytes repeat every g / gcd(g, 8) bytes.
  size_t period = g / GcdWith8(g);
  size_t opening = (32 + period - 1) / period * period;
  if (opening > bytes) opening = bytes;
  const auto step = static_cast<unsigned>(64 % g);
  auto phase = static_cast<unsigned>(done % g);
  size_t j = 0;
  for (; opening - j >= 8; j += 8) {
    StoreBigEndian64(d + j, pattern.At(phase));
    phase += step;
    if (phase >= g) phase -= g;
  }
  if (j < opening) {
    uint64_t v = pattern.At(phase);
    for (; j < opening; ++j, v <<= 8) d[j] = static_cast<uint8_t>(v >> 56);
  }
  for (size_t filled = opening; filled < bytes;) {
    size_t n = filled < bytes - filled ? filled : bytes - filled;
    std::memcpy(d + filled, d, n);
    filled += n;
  }
  if (rest != 0) {
    auto tailPhase = static_cast<unsigned>((done + 8 * static_cast<uint64_t>(bytes)) % g);
    WriteBits(d + bytes, 0, rest, pattern.At(tailPhase));
  }
}

// The destination starts g bits into the source run, 0 < g < count.
void Repeat(const uint8_t *s, unsigned sb, uint8_t *d, unsigned db, uint64_t g, uint64_t count) {
  if (g <= 64) {
    RepeatShort(s, sb, d, db, static_cast<unsigned>(g), count);
    return;
  }
  // The first g bits lie ahead of the destination: a plain copy. After it
  // the destination's first `filled` bits are a whole number of periods, so
  // copying them on (never onto themselves) continues the pattern.
  CopyForward(s, sb, d, db, g);
  for (uint64_t filled = g; filled < count;) {
    uint64_t n = filled < count - filled ? filled : count - filled;
    uint64_t toBit = db + filled;
    CopyForward(d, db, d + static_cast<size_t>(toBit >> 3), static_cast<unsigned>(toBit & 7), n);
    filled += n;
  }
}

// True when a run needs the walk: it touches a negative bit position, its
// last bit index would overflow, or it is too long to address here.
inline bool NeedsWalk(int64_t bitA, int64_t bitB, int64_t count) {
  return bitA < 0 || bitB < 0 || bitA > INT64_MAX - count || bitB > INT64_MAX - count ||
         (static_cast<uint64_t>(count) >> 3) > (SIZE_MAX >> 1);
}

// The byte that holds the last bit of a run starting at bit b of p.
inline uintptr_t LastByte(const uint8_t *p, unsigned b, uint64_t count) {
  return reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>((b + count - 1) >> 3);
}

// a and b are equal over n bytes, where a's bytes start at bit `shift`
// (1..7) of a: reads a[0..n], b[0..n).
bool ShiftEqualBytes(const uint8_t *a, unsigned shift, const uint8_t *b, size_t n) {
  const Word hi = Spread(0xFFu << shift);
  size_t j = 0;
  for (; n - j >= kChunkBytes; j += kChunkBytes) {
    Word diff = 0;
    for (size_t k = 0; k < kChunkWords; ++k) {
      size_t at = j + k * kWordBytes;
      diff |= ShiftedWord(a + at, shift, hi) ^ LoadWord(b + at);
    }
    if (diff != 0) return false;
  }
  for (; n - j >= kWordBytes; j += kWordBytes) {
    if (ShiftedWord(a + j, shift, hi) != LoadWord(b + j)) return false;
  }
  for (; j < n; ++j) {
    if (static_cast<uint8_t>(a[j] << shift | a[j + 1] >> (8 - shift)) != b[j]) return false;
  }
  return true;
}

}  // namespace

void CopyRun(uint8_t *srcBase, int64_t srcBit, uint8_t *dstBase, int64_t dstBit, int64_t count) {
  if (count <= 0) return;
  if (NeedsWalk(srcBit, dstBit, count)) {
    CopyRunWalk(srcBase, srcBit, dstBase, dstBit, count);
    return;
  }
  const uint8_t *s = Offset(srcBase, srcBit >> 3);
  auto sb = static_cast<unsigned>(srcBit & 7);
  uint8_t *d = Offset(dstBase, dstBit >> 3);
  auto db = static_cast<unsigned>(dstBit & 7);
  auto n = static_cast<uint64_t>(count);

  auto sFirst = reinterpret_cast<uintptr_t>(s);
  auto dFirst = reinterpret_cast<uintptr_t>(d);
  if (sFirst <= LastByte(d, db, n) && dFirst <= LastByte(s, sb, n)) {
    // The runs share bytes: the same block. g is the distance in bits from
    // the source's first bit to the destination's.
    auto byteDistance = static_cast<intptr_t>(dFirst - sFirst);
    int64_t g = static_cast<int64_t>(byteDistance) * 8 + static_cast<int64_t>(db) -
                static_cast<int64_t>(sb);
    if (g == 0) return;
    if (g > 0 && g < count) {
      Repeat(s, sb, d, db, static_cast<uint64_t>(g), n);
      return;
    }
  }
  CopyForward(s, sb, d, db, n);
}

bool CompareRuns(uint8_t *baseA, int64_t bitA, uint8_t *baseB, int64_t bitB, int64_t count) {
  if (count <= 0) return true;
  if (NeedsWalk(bitA, bitB, count)) return CompareRunsWalk(baseA, bitA, baseB, bitB, count);
  const uint8_t *a = Offset(baseA, bitA >> 3);
  auto ab = static_cast<unsigned>(bitA & 7);
  const uint8_t *b = Offset(baseB, bitB >> 3);
  auto bb = static_cast<unsigned>(bitB & 7);
  auto n = static_cast<uint64_t>(count);

  if (n <= 64) {
    auto k = static_cast<unsigned>(n);
    return ReadBits(a, ab, k) == ReadBits(b, bb, k);
  }
  // Bring b to a byte boundary; a then starts at bit ab of its byte.
  if (bb != 0) {
    unsigned head = 8 - bb;
    if (ReadBits(a, ab, head) != ReadBits(b, bb, head)) return false;
    Advance(a, ab, head);
    ++b;
    n -= head;
  }
  auto bytes = static_cast<size_t>(n >> 3);
  auto rest = static_cast<unsigned>(n & 7);
  if (ab == 0) {
    if (std::memcmp(a, b, bytes) != 0) return false;
  } else if (!ShiftEqualBytes(a, ab, b, bytes)) {
    return false;
  }
  return rest == 0 || ReadBits(a + bytes, ab, rest) == ReadBits(b + bytes, 0, rest);
}

}  // namespace bits
