// CopyBitsTo and CompareBits: runs of bits between or within MemoryBlocks,
// each run's first bit at 8 * byteOffset + bitOffset for offsets of either
// sign (bit_numbering.h). A Nil block raises NilObjectException before
// anything else, whatever the count (CompareBits then returns False). Each
// call asks for each block's data address exactly once, first block first,
// before the count is looked at. A run of one bit or more then asks each
// block for its size, and when a byte of either run lies outside a block of
// known size, the call reads and writes nothing and raises
// OutOfBoundsException (CompareBits then returns False). The run work itself
// is bits::CopyRun / bits::CompareRuns, given each run's start split into
// whole bytes and a bit within a byte.
#include "bit_numbering.h"
#include "bit_runs.h"
#include "bitwise_module.h"
#include "memory_block.h"

namespace {

// Both runs' bytes lie in their blocks (or a block's size is unknown); raises
// when not. Both blocks are asked for their size, first block first.
bool RunsReachable(REALobject blockA, RBInteger byteOffsetA, RBInteger bitOffsetA,
                   REALobject blockB, RBInteger byteOffsetB, RBInteger bitOffsetB,
                   RBInteger bitCount) {
  const bool a = BitsReachable(blockA, byteOffsetA, bitOffsetA, bitCount);
  const bool b = BitsReachable(blockB, byteOffsetB, bitOffsetB, bitCount);
  if (a && b) return true;
  RaiseOutOfBounds();
  return false;
}

}  // namespace

void CopyBitsTo(REALobject src, RBInteger srcByteOffset, RBInteger srcBitOffset, REALobject dest,
                RBInteger dstByteOffset, RBInteger dstBitOffset, RBInteger bitCount) {
  if (!BlocksGiven(src, dest)) return;
  uint8_t *source = MemoryBlockPtr(src);
  uint8_t *destination = MemoryBlockPtr(dest);
  if (!source || !destination || bitCount <= 0) return;
  if (!RunsReachable(src, srcByteOffset, srcBitOffset, dest, dstByteOffset, dstBitOffset,
                     bitCount)) {
    return;
  }
  const bits::Start from = bits::Split(srcByteOffset, srcBitOffset);
  const bits::Start to = bits::Split(dstByteOffset, dstBitOffset);
  bits::CopyRun(bits::Offset(source, from.byte), from.bit, bits::Offset(destination, to.byte),
                to.bit, bitCount);
}

RBBoolean CompareBits(REALobject blockA, RBInteger byteOffsetA, RBInteger bitOffsetA,
                      REALobject blockB, RBInteger byteOffsetB, RBInteger bitOffsetB,
                      RBInteger bitCount) {
  if (!BlocksGiven(blockA, blockB)) return 0;
  uint8_t *a = MemoryBlockPtr(blockA);
  uint8_t *b = MemoryBlockPtr(blockB);
  if (!a || !b) return 0;
  if (bitCount <= 0) return 1;
  if (!RunsReachable(blockA, byteOffsetA, bitOffsetA, blockB, byteOffsetB, bitOffsetB, bitCount)) {
    return 0;
  }
  const bits::Start runA = bits::Split(byteOffsetA, bitOffsetA);
  const bits::Start runB = bits::Split(byteOffsetB, bitOffsetB);
  return bits::CompareRuns(bits::Offset(a, runA.byte), runA.bit, bits::Offset(b, runB.byte),
                           runB.bit, bitCount)
             ? 1
             : 0;
}
