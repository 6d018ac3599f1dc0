// VHBrimtool5: the record of OSXDockTile, and PluginEntry.
#include "dock_tile.h"
#include "host.h"
#include "records.h"

namespace {

using host::Proc;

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

void PluginEntry() {
  // The Dock tile's window methods load the owner's TrueWindow and give back
  // the window through these.
  host::FetchAtStart(host::kStartUnlockObject);
  host::FetchAtStart(host::kStartLoadObjectMethod);
  host::RegisterClass(&OSXDockTileClass);
}
