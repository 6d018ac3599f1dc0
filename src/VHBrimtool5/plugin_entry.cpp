// VHBrimtool5: the record of OSXDockTile, and PluginEntry.
#include "dock_tile.h"
#include "host.h"
#include "records.h"

namespace {

using host::Method;

REALproperty OSXDockTileSharedProperties[] = {
    host::SharedProperty("Label", "String", &OSXDockTile_GetLabel, &OSXDockTile_SetLabel),
};

REALmethodDefinition OSXDockTileSharedMethods[] = {
    Method(&OSXDockTile_GetWindowShowsApplicationBadge,
           "ShowsWindowApplicationBadge(owner as Window) as Boolean"),
    Method(&OSXDockTile_SetWindowShowsApplicationBadge,
           "ShowsWindowApplicationBadge(owner as Window, assigns value as Boolean)"),
    // The same for Desktop projects (Xojo 2021r3 and later), whose windows
    // are DesktopWindows, not Windows.
    Method(&OSXDockTile_GetDesktopWindowShowsApplicationBadge,
           "ShowsWindowApplicationBadge(owner as DesktopWindow) as Boolean"),
    Method(&OSXDockTile_SetDesktopWindowShowsApplicationBadge,
           "ShowsWindowApplicationBadge(owner as DesktopWindow, assigns value as Boolean)"),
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
