// Reaching a MemoryBlock's bytes: through the block's own host method
// "Operator_Convert() As Ptr" (host::MemoryBlockData). And keeping within
// them: a block's size comes from host::MemoryBlockSize, and bits outside a
// block of known size raise OutOfBoundsException, as the host's own
// MemoryBlock does. A Nil block raises NilObjectException, as the host's
// own MemoryBlock methods do.
#pragma once

#include <stdint.h>

#include "bit_numbering.h"
#include "host.h"
#include "plugin_abi.h"

// The block's data address, asked afresh on every call; null when there is
// none (a nil block, no REALLoadObjectMethod, or no conversion method).
uint8_t *MemoryBlockPtr(REALobject block);

// Whether a run of `count` (>= 1) bits from bit `bitOffset` counted from
// byte `byteOffset` of `block` (a single bit: count 1) may be read and
// written: every byte it addresses lies inside the block, or the block's
// size is unknown (negative, as for a block made from a bare Ptr, or the
// host cannot read it). Asks the host for the size on every call. Inline:
// every bit method runs it.
inline bool BitsReachable(REALobject block, int64_t byteOffset, int64_t bitOffset,
                          int64_t count) {
  const RBInteger size = host::MemoryBlockSize(block);
  if (size < 0) return true;
  return bits::RunInside(size, byteOffset, bitOffset, count);
}

// Raises OutOfBoundsException in the calling Xojo code; nothing when the
// host cannot.
void RaiseOutOfBounds();

// Raises NilObjectException in the calling Xojo code; nothing when the host
// cannot.
void RaiseNilObject();

// Whether a call's blocks are all there: when `a` or `b` is Nil, raises
// NilObjectException once and answers false, having asked the host for
// nothing else. A call on one block passes it twice. Inline: every bit
// method runs it.
inline bool BlocksGiven(REALobject a, REALobject b) {
  if (a && b) return true;
  RaiseNilObject();
  return false;
}
