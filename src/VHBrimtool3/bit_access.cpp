// BitSet, BitTst and BitClr in both forms: one bit of a MemoryBlock, counted
// from the block's first byte or from a byte offset into it, either of which
// may be negative (bit_numbering.h). A Nil block raises NilObjectException;
// a bit whose byte lies outside a block of known size is neither read nor
// written: the call raises OutOfBoundsException. BitTst then returns False.
#include "bit_numbering.h"
#include "bitwise_module.h"
#include "memory_block.h"

namespace {

struct BitAt {
  uint8_t *byte;  // null: nothing to read or write
  uint8_t mask;
};

// The byte holding `bit` counted from `byteOffset` into `data`, and the bit's
// mask; a null byte when the block is Nil (raised), its bytes cannot be
// reached, or the byte lies outside the block (raised).
BitAt Locate(REALobject data, RBInteger byteOffset, RBInteger bit) {
  if (!BlocksGiven(data, data)) return {nullptr, 0};
  uint8_t *address = MemoryBlockPtr(data);
  if (!address) return {nullptr, 0};
  if (!BitsReachable(data, byteOffset, bit, 1)) {
    RaiseOutOfBounds();
    return {nullptr, 0};
  }
  const bits::Start start = bits::Split(byteOffset, bit);
  return {bits::Offset(address, start.byte), static_cast<uint8_t>(0x80u >> start.bit)};
}

void Set(REALobject data, RBInteger byteOffset, RBInteger bit) {
  const BitAt at = Locate(data, byteOffset, bit);
  if (at.byte) *at.byte = static_cast<uint8_t>(*at.byte | at.mask);
}

RBBoolean Test(REALobject data, RBInteger byteOffset, RBInteger bit) {
  const BitAt at = Locate(data, byteOffset, bit);
  return at.byte && (*at.byte & at.mask) != 0 ? 1 : 0;
}

void Clear(REALobject data, RBInteger byteOffset, RBInteger bit) {
  const BitAt at = Locate(data, byteOffset, bit);
  if (at.byte) *at.byte = static_cast<uint8_t>(*at.byte & ~at.mask);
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
