// Copying and comparing runs of bits in memory, most significant bit first
// (see bit_numbering.h). A run is a base address and a bit offset from it;
// bit k of the run is bit offset + k from the base.
//
// The defining behaviour is the forward one-bit walk: bit k of the
// destination takes the value that the source's bit k has at step k, for
// k = 0, 1, ..., count - 1, so overlapping runs in one block repeat the bits
// ahead of the destination. Only the destination's bits change. A count of 0
// or less copies nothing and compares equal.
#pragma once

#include <stdint.h>

namespace bits {

// The forward one-bit walk, exactly as defined: the reference.
void CopyRunWalk(uint8_t *srcBase, int64_t srcBit, uint8_t *dstBase, int64_t dstBit,
                 int64_t count);
bool CompareRunsWalk(uint8_t *baseA, int64_t bitA, uint8_t *baseB, int64_t bitB, int64_t count);

// What the plugin's methods use: results equal to the walk's, overlap included.
void CopyRun(uint8_t *srcBase, int64_t srcBit, uint8_t *dstBase, int64_t dstBit, int64_t count);
bool CompareRuns(uint8_t *baseA, int64_t bitA, uint8_t *baseB, int64_t bitB, int64_t count);

// Long runs at different in-byte positions go through vector kernels, the
// widest the processor runs (16, 32 or 64 bytes). Where the processor has
// the byte shuffles for it (SSSE3, AVX2, AVX-512 VBMI), the compare reads
// no load across a cache line: the blocks that would cross one are
// gathered from aligned loads in registers (the "aligned" compare).
// Tests narrow the choice to reach every kernel: LimitKernels picks the
// widest up to `bytes`, the aligned compare only if `aligned`, and says
// what it picked; LimitVectorWidth allows the aligned compare and returns
// the width.
struct KernelChoice {
  int width;
  bool aligned;
};
KernelChoice LimitKernels(int bytes, bool aligned);
int LimitVectorWidth(int bytes);

}  // namespace bits
