// HiWord, LoWord, Endian16Swap, Endian32Swap and BitShift: pure arithmetic on
// the 32-bit two's-complement pattern of the arguments.
#include "bitwise_module.h"

int32_t HiWord(int32_t value) { return static_cast<int32_t>((static_cast<uint32_t>(value) >> 16) & 0xFFFFu); }

int32_t LoWord(int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) & 0xFFFFu); }

int16_t Endian16Swap(int16_t value) {
  uint16_t v = static_cast<uint16_t>(value);
  return static_cast<int16_t>(static_cast<uint16_t>((v >> 8) | (v << 8)));
}

int32_t Endian32Swap(int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  return static_cast<int32_t>((v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24));
}

// Left by bit mod 32 for bit >= 0; for a negative bit, right by (-bit) mod 32
// with zeros entering from the left. Only the low five bits of the distance
// count, so the most negative bit shifts by 0.
int32_t BitShift(int32_t op, int32_t bit) {
  uint32_t pattern = static_cast<uint32_t>(op);
  uint32_t raw = static_cast<uint32_t>(bit);
  if (bit >= 0) return static_cast<int32_t>(pattern << (raw & 31u));
  return static_cast<int32_t>(pattern >> ((0u - raw) & 31u));
}
