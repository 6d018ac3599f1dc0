#include "memory_block.h"

#include "bit_numbering.h"
#include "host.h"

namespace {

typedef void *(*OperatorConvertFn)(REALobject block);

OperatorConvertFn operatorConvert_fp = nullptr;

}  // namespace

void LoadOperatorConvert(REALobject block) {
  operatorConvert_fp =
      reinterpret_cast<OperatorConvertFn>(host::LoadObjectMethod(block, "Operator_Convert() As Ptr"));
}

uint8_t *MemoryBlockPtr(REALobject block) {
  if (!block) return nullptr;
  if (!operatorConvert_fp) LoadOperatorConvert(block);
  if (!operatorConvert_fp) return nullptr;
  return static_cast<uint8_t *>(operatorConvert_fp(block));
}

void ClearOperatorConvert() { operatorConvert_fp = nullptr; }

bool BitsReachable(REALobject block, int64_t byteOffset, int64_t bitOffset, int64_t count) {
  RBInteger size = -1;
  if (!host::GetPropValueInteger(block, "Size", &size) || size < 0) return true;
  return bits::RunInside(size, byteOffset, bitOffset, count);
}

void RaiseOutOfBounds() { host::RaiseException("OutOfBoundsException"); }
