// libFuzzer target: the bit-run engine against the one-bit walk, on cases
// the fuzzer shapes. Input: one flag byte, five 16-bit numbers (byte and
// bit offset of run A, of run B, the count), the kernel choice, then the
// blocks' contents.
// Blocks are exactly as large as their runs need (plus some slack the
// flags choose), so AddressSanitizer sees any access past a run's block.
#include <cstdio>
#include <cstdlib>

#include "bit_run_cases.h"

namespace {

int64_t Number(const uint8_t *&data, size_t &size) {
  unsigned v = 0;
  for (int i = 0; i < 2 && size > 0; ++i, ++data, --size)
    v |= static_cast<unsigned>(*data) << (8 * i);
  return static_cast<int64_t>(v);
}

bitcases::Bytes Block(size_t size, const uint8_t *data, size_t available, size_t &used) {
  bitcases::Bytes block(size);
  for (size_t i = 0; i < size; ++i) {
    block[i] = available ? data[(used + i) % available] : static_cast<uint8_t>(0xA5 ^ i);
  }
  used += size;
  return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const unsigned flags = data[0];
  ++data;
  --size;
  bitcases::Case c;
  c.oneBlock = (flags & 1) != 0;
  c.compare = (flags & 2) != 0;
  // Offsets -16 .. 4096, counts -2 .. 8192.
  c.byteA = Number(data, size) % 4113 - 16;
  c.bitA = Number(data, size) % 4113 - 16;
  c.byteB = Number(data, size) % 4113 - 16;
  c.bitB = Number(data, size) % 4113 - 16;
  c.count = Number(data, size) % 8195 - 2;
  // A forced kernel choice reaches every kernel from one input: 16, 32 and
  // 64 bytes, each with and without the compare that reads aligned
  // addresses (where the processor runs them; else the next one down).
  const unsigned kernel = static_cast<unsigned>(Number(data, size) % 6);
  bits::LimitKernels(16 << (kernel / 2), kernel % 2 == 1);

  const size_t slackA = (flags >> 2) & 3, slackB = (flags >> 4) & 3;
  size_t used = 0;
  bitcases::Bytes a, b;
  if (c.oneBlock) {
    a = Block(bitcases::Fit(c.byteA, c.bitA, &c.byteB, c.bitB, c.count) + slackA, data, size, used);
  } else {
    a = Block(bitcases::Fit(c.byteA, c.bitA, nullptr, 0, c.count) + slackA, data, size, used);
    b = Block(bitcases::Fit(c.byteB, c.bitB, nullptr, 0, c.count) + slackB, data, size, used);
  }
  std::string difference = bitcases::Check(c, a, b);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n  %s\n", bitcases::Describe(c, a, b).c_str(), difference.c_str());
    std::abort();
  }
  return 0;
}
