// The functions behind the shared methods of VornhaldEvents.
#pragma once

#include "plugin_abi.h"

void VornhaldEvents_SetMouse(double x, double y);
REALobject VornhaldEvents_GetMouse();
RBBoolean VornhaldEvents_CursorBlink();
RBInteger VornhaldEvents_DoubleClickTime();
RBBoolean VornhaldEvents_LeftButtonIsDown();
RBBoolean VornhaldEvents_RightButtonIsDown();
RBBoolean VornhaldEvents_MiddleButtonIsDown();
RBInteger VornhaldEvents_DoubleClickDistance();
RBInteger VornhaldEvents_DragThreshold();

// Empties the cached Point class and constructor; every REALPluginMain does.
void ClearPointCache();
