// Bit numbering inside MemoryBlocks: bit 0 of a byte is its most significant
// bit (0x80), bit 7 its least significant (0x01). Bit n counted from a base
// address, for every n of either sign, lies in byte n >> 3 after the base
// (rounding toward minus infinity) at in-byte position n & 7 (the floor
// remainder, 0 to 7): bit -1 is bit 7 of the byte before the base, bit -8
// bit 0 of it. So a bit's position is always 8 * byteOffset + bit.
//
// Addresses are formed by wrap-around arithmetic, which gives the exact
// address whatever the sizes of the offsets; bit positions are split once
// into whole bytes and a bit within a byte (Start), so that no position a run
// goes through comes near overflow, and whether a run's bytes lie in a block
// is decided exactly (RunInside), in 64 bits whatever the width of Integer.
#pragma once

#include <stdint.h>

namespace bits {

// base + offset bytes, as a plain address computation.
inline uint8_t *Offset(uint8_t *base, int64_t offset) {
  return reinterpret_cast<uint8_t *>(reinterpret_cast<uintptr_t>(base) +
                                     static_cast<uintptr_t>(offset));
}

// a + b with wrap-around instead of signed overflow.
inline int64_t Add(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// Bit n counted from an address as whole bytes and a bit within a byte:
// byte n >> 3 after the address (rounding toward minus infinity) and bit
// n & 7 of it, 0 to 7, so that n == 8 * byte + bit for every n. The one place
// a bit position is split, here and in the bit-run engine (fields.h).
struct ByteAndBit {
  int64_t byte;
  unsigned bit;
};

constexpr ByteAndBit SplitBit(int64_t n) { return {n >> 3, static_cast<unsigned>(n & 7)}; }

inline int64_t ByteIndex(int64_t bit) { return SplitBit(bit).byte; }

// The bit's mask within its byte.
inline uint8_t Mask(int64_t bit) { return static_cast<uint8_t>(0x80u >> SplitBit(bit).bit); }

// Where a bit or a run counted from `byteOffset` bytes into a block starts:
// `byte` whole bytes from the block's first byte, then bit `bit` (0 to 7) of
// that byte: the bit offset split as SplitBit splits it, its whole bytes
// added to the byte offset. Bit k of the run is the same bit as
// bitOffset + k from byteOffset. `byte` wraps like an address and serves
// only for Offset.
struct Start {
  int64_t byte;
  unsigned bit;
};

inline Start Split(int64_t byteOffset, int64_t bitOffset) {
  const ByteAndBit at = SplitBit(bitOffset);
  return {Add(byteOffset, at.byte), at.bit};
}

// Whether every byte that a run of `count` (>= 1) bits addresses, from byte
// byteOffset + (bitOffset >> 3) to byteOffset + ((bitOffset + count - 1) >> 3)
// of its block, lies within the block's `size` bytes, in exact arithmetic:
// no sum here wraps, whatever the values. A single bit is a run of 1.
inline bool RunInside(int64_t size, int64_t byteOffset, int64_t bitOffset, int64_t count) {
  const ByteAndBit at = SplitBit(bitOffset);
  int64_t first = 0;
  if (__builtin_add_overflow(byteOffset, at.byte, &first)) return false;
  if (first < 0 || first >= size) return false;
  // Bytes after the first: (the in-byte position, 0-7, plus count - 1) / 8.
  const uint64_t after = (at.bit + static_cast<uint64_t>(count - 1)) >> 3;
  return after < static_cast<uint64_t>(size - first);
}

}  // namespace bits
