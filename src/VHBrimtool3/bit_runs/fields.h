// Bit fields: words, byte order, positions, and the bits of a run's edge
// bytes. Everything here is inline and works on plain byte pointers.
//
//   Word          the widest scalar register the target handles natively
//   Position      a run's start: the byte that holds its first bit and the
//                 bit within it (0-7, 0 the most significant); At() makes
//                 one from a base and a bit offset, split by SplitBit
//                 (bit_numbering.h) as the methods split theirs
//   Edges         the masks of a run's first and last byte and the index
//                 of its last byte, the only place they are derived
//   ReadBits / WriteBits          up to 64 bits, top-aligned in a uint64_t
//   ReadByteBits / WriteByteBits  up to 8 bits, top-aligned in a byte
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "bit_numbering.h"

#if defined(__GNUC__)
#define VH_INLINE inline __attribute__((always_inline))
#define VH_NOINLINE __attribute__((noinline))
#else
#define VH_INLINE inline
#define VH_NOINLINE
#endif

namespace bits::engine {

#if UINTPTR_MAX > 0xFFFFFFFFu
using Word = uint64_t;
#else
using Word = uint32_t;
#endif
constexpr size_t kWordBytes = sizeof(Word);

// Loads and stores of any width go through memcpy: no alignment or aliasing
// assumptions.
template <typename T>
VH_INLINE void Load(T &v, const uint8_t *p) {
  memcpy(&v, p, sizeof v);
}

template <typename T>
VH_INLINE void Store(uint8_t *p, const T &v) {
  memcpy(p, &v, sizeof v);
}

// The byte b in every byte of a word.
constexpr Word Spread(unsigned b) { return static_cast<Word>(~Word(0) / 0xFFu * (b & 0xFFu)); }

// --- Positions

// Where a run starts: the byte that holds its first bit, and the bit within
// it, for a bit offset of either sign.
struct Position {
  uint8_t *byte;
  unsigned bit;
};

VH_INLINE Position At(uint8_t *base, int64_t bitOffset) {
  const ByteAndBit at = SplitBit(bitOffset);
  return {Offset(base, at.byte), at.bit};
}

// The position n bits further on.
VH_INLINE Position Ahead(Position p, uint64_t n) {
  const uint64_t bit = p.bit + n;
  return {p.byte + static_cast<size_t>(bit >> 3), static_cast<unsigned>(bit & 7)};
}

// The bits of a run's first and last byte that lie in it, and the index of
// its last byte, for a run of count (>= 1) bits from bit b of its first
// byte. A run within one byte has last == 0 and both masks on that byte.
struct Edges {
  size_t last;
  unsigned firstMask;
  unsigned lastMask;
  VH_INLINE Edges(unsigned b, uint64_t count) {
    const uint64_t lastBit = b + count - 1;
    last = static_cast<size_t>(lastBit >> 3);
    firstMask = 0xFFu >> b;
    lastMask = (0xFF00u >> ((lastBit & 7) + 1)) & 0xFFu;
  }
};

// The address of the byte that holds a run's last bit.
VH_INLINE uintptr_t LastByteAddress(const uint8_t *first, unsigned b, uint64_t count) {
  return reinterpret_cast<uintptr_t>(first) + static_cast<uintptr_t>((b + count - 1) >> 3);
}

// --- Byte order

// v with its bytes in memory order most significant first (and back).
VH_INLINE uint64_t ToBigEndian64(uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#elif !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
#error "unknown byte order"
#endif
  return v;
}

VH_INLINE uint64_t LoadBigEndian64(const uint8_t *p) {
  uint64_t v;
  Load(v, p);
  return ToBigEndian64(v);
}

VH_INLINE void StoreBigEndian64(uint8_t *p, uint64_t v) { Store(p, ToBigEndian64(v)); }

// --- Up to 64 bits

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
  if (bytes >= 8) {
    StoreBigEndian64(p, (LoadBigEndian64(p) & ~hm) | hv);
    if (bytes == 9) {
      auto mask = static_cast<uint8_t>(m << (8 - b));
      auto value = static_cast<uint8_t>(v << (8 - b));
      p[8] = static_cast<uint8_t>((p[8] & ~mask) | value);
    }
    return;
  }
  for (unsigned i = 0; i < bytes; ++i) {
    unsigned shift = 56 - 8 * i;
    auto mask = static_cast<uint8_t>(hm >> shift);
    auto value = static_cast<uint8_t>(hv >> shift);
    p[i] = static_cast<uint8_t>((p[i] & ~mask) | value);
  }
}

// --- Up to a byte

// n bits (1..8) from bit b (0..7) of p, in the top n bits of the result
// (a byte). Reads p[1] only when the bits reach into it.
VH_INLINE unsigned ReadByteBits(const uint8_t *p, unsigned b, unsigned n) {
  unsigned v = static_cast<unsigned>(p[0]) << 8;
  if (b + n > 8) v |= p[1];
  return ((v << b) >> 8) & (0xFF00u >> n) & 0xFFu;
}

// Writes the top n bits of the byte x to bits b .. b + n - 1 (b + n <= 8)
// of p[0].
VH_INLINE void WriteByteBits(uint8_t *p, unsigned b, unsigned n, unsigned x) {
  unsigned mask = ((0xFF00u >> n) & 0xFFu) >> b;
  p[0] = static_cast<uint8_t>((p[0] & ~mask) | ((x >> b) & mask));
}

// b with the bits under mask taken from value.
VH_INLINE uint8_t Merge(unsigned b, unsigned value, unsigned mask) {
  return static_cast<uint8_t>((b & ~mask) | (value & mask));
}

}  // namespace bits::engine
