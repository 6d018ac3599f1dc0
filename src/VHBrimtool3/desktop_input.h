// The functions behind the shared methods of VornhaldEvents.
//
// One file a platform implements them, each with that platform's own calls
// and the same coordinates and units: desktop_input_win32.cpp (user32; also
// the test build against the project's user32 stand-in),
// desktop_input_x11.cpp (Linux: X11, loaded at run time) and
// desktop_input_cocoa.mm (macOS: CoreGraphics and AppKit). What they
// share is in desktop_input.cpp: the Point objects GetMouse returns, the
// conversion of a coordinate the host passes and that of the double-click
// time.
#pragma once

#include <stdint.h>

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

namespace desktop_input {

// A new REALbasic.Point made by the host, constructed with (x, y); null when
// the host gives no Point class, no object or no constructor. The class and
// its constructor are asked of the host once after each REALPluginMain.
//
// `where` is called after the object is made and before it is constructed,
// and gives the coordinates (GetMouse reads the pointer there); when it
// answers false there is no point to give, and the result is null. An object
// that is not constructed is given back to the host, never returned half-made.
REALobject NewPoint(bool (*where)(int32_t &x, int32_t &y));

// Truncation toward zero, saturated to the 32-bit range (NaN gives 0), so
// no coordinate the host passes can make the conversion undefined.
int32_t ToScreenCoordinate(double value);

// A double-click time in the host's units: milliseconds / 16, truncated
// (500 ms gives 31).
int32_t DoubleClickTicks(int32_t milliseconds);

}  // namespace desktop_input
