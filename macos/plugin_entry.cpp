// VHBrimtool5: the record of OSXDockTile, and PluginEntry, which keeps two
// host entries for the class and registers it.
#include "dock_tile.h"
#include "host.h"
#include "records.h"
#include "stored_entries.h"

namespace {

using host::Proc;

// Written at each start, read by the Dock tile's methods on any thread.
SharedAddress<REALUnlockObjectFn> gUnlockObject;
SharedAddress<REALLoadObjectMethodFn> gLoadObjectMethod;

REALproperty OSXDockTileSharedProperties[] = {
    {nullptr, "Label", "String", 0, Proc(&OSXDockTile_GetLabel), Proc(&OSXDockTile_SetLabel), 0,
     nullptr, 0, nullptr, 0, nullptr},
};

REALmethodDefinition OSXDockTileSharedMethods[] = {
    {Proc(&OSXDockTile_GetWindowShowsApplicationBadge), nullptr,
     "ShowsWindowApplicationBadge(owner as Window) as Boolean", 0, 0, nullptr},
    {Proc(&OSXDockTile_SetWindowShowsApplicationBadge), nullptr,
     "ShowsWindowApplicationBadge(owner as Window, assigns value as Boolean)", 0, 0, nullptr},
};

// No interface list at all (null), unlike the empty text of VornhaldEvents.
REALclassDefinition OSXDockTileClass = host::SharedClassRecord(
    "OSXDockTile", nullptr, OSXDockTileSharedProperties,
    sizeof(OSXDockTileSharedProperties) / sizeof(OSXDockTileSharedProperties[0]),
    OSXDockTileSharedMethods, sizeof(OSXDockTileSharedMethods) / sizeof(OSXDockTileSharedMethods[0]));

}  // namespace

REALUnlockObjectFn StoredUnlockObject() { return gUnlockObject.Load(); }
REALLoadObjectMethodFn StoredLoadObjectMethod() {
  return gLoadObjectMethod.Load();
}

void PluginEntry() {
  // Fetched again at every start, whatever the answer; never cached.
  gUnlockObject.Store(
      reinterpret_cast<REALUnlockObjectFn>(host::HCallResolver("REALUnlockObject")));
  gLoadObjectMethod.Store(
      reinterpret_cast<REALLoadObjectMethodFn>(host::HCallResolver("REALLoadObjectMethod")));
  host::RegisterClass(&OSXDockTileClass);
}
