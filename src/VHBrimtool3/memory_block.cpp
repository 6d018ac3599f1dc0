#include "memory_block.h"

#include "bit_numbering.h"
#include "host.h"

namespace {

typedef void *(*OperatorConvertFn)(REALobject block);

// Shared by every thread that calls the bit methods. Threads that find it
// empty at once each load it; the host gives them the same address.
SharedAddress<OperatorConvertFn> operatorConvert_fp;

OperatorConvertFn Load(REALobject block) {
  auto fn =
      reinterpret_cast<OperatorConvertFn>(host::LoadObjectMethod(block, "Operator_Convert() As Ptr"));
  operatorConvert_fp.Store(fn);
  return fn;
}

}  // namespace

void LoadOperatorConvert(REALobject block) { Load(block); }

uint8_t *MemoryBlockPtr(REALobject block) {
  if (!block) return nullptr;
  OperatorConvertFn fn = operatorConvert_fp.Load();
  if (!fn) fn = Load(block);
  if (!fn) return nullptr;
  return static_cast<uint8_t *>(fn(block));
}

void ClearOperatorConvert() { operatorConvert_fp.Store(nullptr); }

bool BitsReachable(REALobject block, int64_t byteOffset, int64_t bitOffset, int64_t count) {
  RBInteger size = -1;
  if (!host::GetPropValueInteger(block, "Size", &size) || size < 0) return true;
  return bits::RunInside(size, byteOffset, bitOffset, count);
}

void RaiseOutOfBounds() { host::RaiseException("OutOfBoundsException"); }
