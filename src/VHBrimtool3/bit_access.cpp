// BitSet, BitTst and BitClr in both forms: one bit of a MemoryBlock, counted
// from the block's first byte or from a byte offset into it. A bit whose byte
// lies outside a block of known size is neither read nor written: the call
// raises OutOfBoundsException, and BitTst returns False.
#include "bit_numbering.h"
#include "bitwise_module.h"
#include "memory_block.h"

namespace {

// The byte holding `bit` counted from `byteOffset` into `data`, or null when
// the block's bytes cannot be reached or the byte lies outside the block
// (raised).
uint8_t *ByteOf(REALobject data, RBInteger byteOffset, RBInteger bit) {
  uint8_t *address = MemoryBlockPtr(data);
  if (!address) return nullptr;
  if (!BitsReachable(data, byteOffset, bit, 1)) {
    RaiseOutOfBounds();
    return nullptr;
  }
  const bits::Start start = bits::Split(byteOffset, bit);
  return bits::Offset(bits::Offset(address, start.byte), bits::ByteIndex(start.bit));
}

void Set(REALobject data, RBInteger byteOffset, RBInteger bit) {
  if (uint8_t *byte = ByteOf(data, byteOffset, bit)) *byte = static_cast<uint8_t>(*byte | bits::Mask(bit));
}

RBBoolean Test(REALobject data, RBInteger byteOffset, RBInteger bit) {
  uint8_t *byte = ByteOf(data, byteOffset, bit);
  return byte && (*byte & bits::Mask(bit)) != 0 ? 1 : 0;
}

void Clear(REALobject data, RBInteger byteOffset, RBInteger bit) {
  if (uint8_t *byte = ByteOf(data, byteOffset, bit)) *byte = static_cast<uint8_t>(*byte & ~bits::Mask(bit));
}

}  // namespace

void BitSet(REALobject data, RBInteger bit) { Set(data, 0, bit); }
RBBoolean BitTst(REALobject data, RBInteger bit) { return Test(data, 0, bit); }
void BitClr(REALobject data, RBInteger bit) { Clear(data, 0, bit); }

void BitSetWithOffset(REALobject data, RBInteger byteOffset, RBInteger bit) { Set(data, byteOffset, bit); }
RBBoolean BitTstWithOffset(REALobject data, RBInteger byteOffset, RBInteger bit) {
  return Test(data, byteOffset, bit);
}
void BitClrWithOffset(REALobject data, RBInteger byteOffset, RBInteger bit) { Clear(data, byteOffset, bit); }
