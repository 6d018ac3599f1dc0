// OSXDockTile: the badge text of the application's Dock tile and whether a
// window's Dock tile shows the application badge. Every member is shared.
#pragma once

#include "plugin_abi.h"

// Label as String: the badge text; null (the empty string) when there is none.
REALstring OSXDockTile_GetLabel();
// Label = value: sets the badge text (the empty string clears it) and redraws the tile.
void OSXDockTile_SetLabel(REALstring value);

// ShowsWindowApplicationBadge(owner as Window) as Boolean
RBBoolean OSXDockTile_GetWindowShowsApplicationBadge(REALobject owner);
// ShowsWindowApplicationBadge(owner as Window, assigns value as Boolean)
void OSXDockTile_SetWindowShowsApplicationBadge(REALobject owner, RBBoolean value);
