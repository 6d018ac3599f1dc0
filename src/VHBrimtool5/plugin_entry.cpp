// VHBrimtool5: the record of OSXDockTile, and PluginEntry.
#include "declarations.h"
#include "dock_tile.h"
#include "host.h"
#include "records.h"

namespace {

using host::Method;

REALproperty OSXDockTileSharedProperties[] = {
    host::SharedProperty("Label", "String", &OSXDockTile_GetLabel, &OSXDockTile_SetLabel),
};

REALmethodDefinition OSXDockTileSharedMethods[] = {
    Method(&OSXDockTile_GetWindowShowsApplicationBadge, vh5::kShowsGet),
    Method(&OSXDockTile_SetWindowShowsApplicationBadge, vh5::kShowsSet),
    // The same for Desktop projects (Xojo 2021r3 and later), whose windows
    // are DesktopWindows, not Windows.
    Method(&OSXDockTile_GetDesktopWindowShowsApplicationBadge, vh5::kDesktopShowsGet),
    Method(&OSXDockTile_SetDesktopWindowShowsApplicationBadge, vh5::kDesktopShowsSet),
};

// No interface list at all (null), unlike the empty text of VornhaldEvents.
REALclassDefinition OSXDockTileClass = host::SharedClassRecord(
    "OSXDockTile", nullptr, OSXDockTileSharedProperties, OSXDockTileSharedMethods);

}  // namespace

void PluginEntry() {
  // The Dock tile's window methods load the owner's TrueWindow and give back
  // the window through these.
  host::FetchAtStart(host::kStartUnlockObject);
  host::FetchAtStart(host::kStartLoadObjectMethod);
  host::RegisterClass(&OSXDockTileClass);
}
