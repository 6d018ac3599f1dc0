// The two host entries PluginEntry fetches at every start and keeps for the
// Dock tile class: null when the host gave none.
#pragma once

#include "plugin_abi.h"

REALUnlockObjectFn StoredUnlockObject();          // "REALUnlockObject"
REALLoadObjectMethodFn StoredLoadObjectMethod();  // "REALLoadObjectMethod"
