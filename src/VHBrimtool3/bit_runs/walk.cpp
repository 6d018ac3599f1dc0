// The forward one-bit walk that defines CopyRun and CompareRuns: bit k of
// the destination takes the value the source's bit k has at step k, for bit
// positions of either sign. The engine falls back on it for runs too long to
// address; the tests compare the engine with it.
#include "bit_numbering.h"
#include "bit_runs.h"

namespace bits {

void CopyRunWalk(uint8_t *srcBase, int64_t srcBit, uint8_t *dstBase, int64_t dstBit,
                 int64_t count) {
  for (int64_t k = 0; k < count; ++k) {
    int64_t s = Add(srcBit, k);
    int64_t d = Add(dstBit, k);
    bool set = (*Offset(srcBase, ByteIndex(s)) & Mask(s)) != 0;
    uint8_t *target = Offset(dstBase, ByteIndex(d));
    uint8_t mask = Mask(d);
    *target = set ? static_cast<uint8_t>(*target | mask) : static_cast<uint8_t>(*target & ~mask);
  }
}

bool CompareRunsWalk(uint8_t *baseA, int64_t bitA, uint8_t *baseB, int64_t bitB, int64_t count) {
  for (int64_t k = 0; k < count; ++k) {
    int64_t a = Add(bitA, k);
    int64_t b = Add(bitB, k);
    bool setA = (*Offset(baseA, ByteIndex(a)) & Mask(a)) != 0;
    bool setB = (*Offset(baseB, ByteIndex(b)) & Mask(b)) != 0;
    if (setA != setB) return false;
  }
  return true;
}

}  // namespace bits
