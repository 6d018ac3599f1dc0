// Bit numbering inside MemoryBlocks: bit 0 of a byte is its most significant
// bit (0x80), bit 7 its least significant (0x01). Bit n counted from a base
// address lies in byte n >> 3 after the base (rounding toward minus infinity)
// at in-byte position n % 8 (the truncated remainder). A negative position,
// which only a negative n that is not a multiple of 8 gives, has an empty
// mask: such a bit reads as 0 and is never written.
//
// All arithmetic here is wrap-around address arithmetic on 64-bit values, so
// no index the host passes in can overflow.
#pragma once

#include <cstdint>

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

inline int64_t ByteIndex(int64_t bit) { return bit >> 3; }

inline uint8_t Mask(int64_t bit) {
  int64_t position = bit % 8;
  return position < 0 ? uint8_t(0) : static_cast<uint8_t>(0x80u >> position);
}

}  // namespace bits
