// CopyBitsTo and CompareBits: runs of bits between or within MemoryBlocks.
// Each asks for each block's data address exactly once, first block first,
// before the count is looked at; the run work itself is bits::CopyRun /
// bits::CompareRuns.
#include "bit_numbering.h"
#include "bit_runs.h"
#include "bitwise_module.h"
#include "memory_block.h"

void CopyBitsTo(REALobject src, RBInteger srcByteOffset, RBInteger srcBitOffset, REALobject dest,
                RBInteger dstByteOffset, RBInteger dstBitOffset, RBInteger bitCount) {
  uint8_t *source = MemoryBlockPtr(src);
  uint8_t *destination = MemoryBlockPtr(dest);
  if (!source || !destination || bitCount <= 0) return;
  bits::CopyRun(bits::Offset(source, srcByteOffset), srcBitOffset,
                bits::Offset(destination, dstByteOffset), dstBitOffset, bitCount);
}

RBBoolean CompareBits(REALobject blockA, RBInteger byteOffsetA, RBInteger bitOffsetA,
                      REALobject blockB, RBInteger byteOffsetB, RBInteger bitOffsetB,
                      RBInteger bitCount) {
  uint8_t *a = MemoryBlockPtr(blockA);
  uint8_t *b = MemoryBlockPtr(blockB);
  if (!a || !b) return 0;
  if (bitCount <= 0) return 1;
  return bits::CompareRuns(bits::Offset(a, byteOffsetA), bitOffsetA, bits::Offset(b, byteOffsetB),
                           bitOffsetB, bitCount)
             ? 1
             : 0;
}
