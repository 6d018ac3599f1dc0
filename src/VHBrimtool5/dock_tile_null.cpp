// OSXDockTile where there is no Dock (Windows, Linux): the class registers
// as on macOS, so code written for a Mac compiles for every target, and
// answers neutrally. Label reads as the empty string and assignments to it
// are ignored; ShowsWindowApplicationBadge reads False and assignments to it
// are ignored, for Window and DesktopWindow owners alike. Nothing is asked of
// the host and no argument is kept; any thread may call them.
#include "dock_tile.h"

REALstring OSXDockTile_GetLabel() { return nullptr; }
void OSXDockTile_SetLabel(REALstring) {}
RBBoolean OSXDockTile_GetWindowShowsApplicationBadge(REALobject) { return 0; }
void OSXDockTile_SetWindowShowsApplicationBadge(REALobject, RBBoolean) {}
RBBoolean OSXDockTile_GetDesktopWindowShowsApplicationBadge(REALobject) { return 0; }
void OSXDockTile_SetDesktopWindowShowsApplicationBadge(REALobject, RBBoolean) {}
