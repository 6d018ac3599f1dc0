#include "memory_block.h"

#include <atomic>

#include "host.h"

namespace {

typedef void *(*OperatorConvertFn)(REALobject block);

// Shared by every thread that calls the bit methods. Threads that find it
// empty at once each load it; the host gives them the same address.
std::atomic<OperatorConvertFn> operatorConvert_fp{nullptr};

OperatorConvertFn Load(REALobject block) {
  auto fn =
      reinterpret_cast<OperatorConvertFn>(host::LoadObjectMethod(block, "Operator_Convert() As Ptr"));
  operatorConvert_fp.store(fn, std::memory_order_release);
  return fn;
}

}  // namespace

void LoadOperatorConvert(REALobject block) { Load(block); }

uint8_t *MemoryBlockPtr(REALobject block) {
  if (!block) return nullptr;
  OperatorConvertFn fn = operatorConvert_fp.load(std::memory_order_acquire);
  if (!fn) fn = Load(block);
  if (!fn) return nullptr;
  return static_cast<uint8_t *>(fn(block));
}

void ClearOperatorConvert() { operatorConvert_fp.store(nullptr, std::memory_order_release); }
