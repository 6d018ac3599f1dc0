// Reaching a MemoryBlock's bytes: through the block's own host method
// "Operator_Convert() As Ptr", loaded from the first block after each plugin
// start and then used for every block.
#pragma once

#include <cstdint>

#include "plugin_abi.h"

// Loads "Operator_Convert() As Ptr" from `block` into the cache, whatever the
// host answers (null leaves the cache empty).
void LoadOperatorConvert(REALobject block);

// The block's data address, asked afresh on every call; null when there is
// none (a nil block, no REALLoadObjectMethod, or no conversion method).
uint8_t *MemoryBlockPtr(REALobject block);

// Empties the cache; every REALPluginMain does.
void ClearOperatorConvert();
