#include "memory_block.h"

#include "host.h"

uint8_t *MemoryBlockPtr(REALobject block) {
  return static_cast<uint8_t *>(host::MemoryBlockData(block));
}

void RaiseOutOfBounds() { host::RaiseException("OutOfBoundsException"); }

void RaiseNilObject() { host::RaiseException("NilObjectException"); }
