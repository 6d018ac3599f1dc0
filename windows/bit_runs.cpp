#include "bit_runs.h"

namespace bits {

// For now the walk itself; a word-at-a-time engine replaces these.
void CopyRun(uint8_t *srcBase, int64_t srcBit, uint8_t *dstBase, int64_t dstBit, int64_t count) {
  CopyRunWalk(srcBase, srcBit, dstBase, dstBit, count);
}

bool CompareRuns(uint8_t *baseA, int64_t bitA, uint8_t *baseB, int64_t bitB, int64_t count) {
  return CompareRunsWalk(baseA, bitA, baseB, bitB, count);
}

}  // namespace bits
