#include "memory_block.h"

#include "bit_numbering.h"
#include "host.h"

namespace {

typedef void *(*OperatorConvertFn)(REALobject block);

// "Operator_Convert() As Ptr", loaded from the first block that needs it and
// shared by every thread that calls the bit methods; kept for a start, as
// the next host may answer otherwise.
host::Kept<OperatorConvertFn, host::Lifetime::kStart> gOperatorConvert;

}  // namespace

uint8_t *MemoryBlockPtr(REALobject block) {
  if (!block) return nullptr;
  OperatorConvertFn fn = gOperatorConvert.Get([block] {
    return reinterpret_cast<OperatorConvertFn>(
        host::LoadObjectMethod(block, "Operator_Convert() As Ptr"));
  });
  if (!fn) return nullptr;
  return static_cast<uint8_t *>(fn(block));
}

void RaiseOutOfBounds() { host::RaiseException("OutOfBoundsException"); }

void RaiseNilObject() { host::RaiseException("NilObjectException"); }
