// OSXDockTile: the badge text of the application's Dock tile and whether a
// window's Dock tile shows the application badge. Every member is shared.
#pragma once

#include "plugin_abi.h"

// Label as String: the badge text; null (the empty string) when there is none.
REALstring OSXDockTile_GetLabel();
// Label = value: sets the badge text (the empty string clears it) and redraws the tile.
void OSXDockTile_SetLabel(REALstring value);

// On macOS every member works AppKit objects, which only the main thread may
// touch: called on any other thread, a member raises
// ThreadAccessingUIException, touches nothing (neither AppKit nor the
// host's objects) and returns its neutral value ("", False).

// ShowsWindowApplicationBadge(owner as Window) as Boolean
RBBoolean OSXDockTile_GetWindowShowsApplicationBadge(REALobject owner);
// ShowsWindowApplicationBadge(owner as Window, assigns value as Boolean)
void OSXDockTile_SetWindowShowsApplicationBadge(REALobject owner, RBBoolean value);

// ShowsWindowApplicationBadge(owner as DesktopWindow) as Boolean: the same for
// the windows of Desktop projects, which are always top-level, so the native
// window is the owner's own "Handle".
RBBoolean OSXDockTile_GetDesktopWindowShowsApplicationBadge(REALobject owner);
// ShowsWindowApplicationBadge(owner as DesktopWindow, assigns value as Boolean)
void OSXDockTile_SetDesktopWindowShowsApplicationBadge(REALobject owner, RBBoolean value);
