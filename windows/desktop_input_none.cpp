// VornhaldEvents where there is no desktop to ask: every method registers
// and answers its neutral value. The pointer does not move, GetMouse gives
// nil, no button is down, the caret blinks, and the settings read 0.
#include "desktop_input.h"

void VornhaldEvents_SetMouse(double, double) {}
REALobject VornhaldEvents_GetMouse() { return nullptr; }
RBBoolean VornhaldEvents_CursorBlink() { return 0; }
RBInteger VornhaldEvents_DoubleClickTime() { return 0; }
RBBoolean VornhaldEvents_LeftButtonIsDown() { return 0; }
RBBoolean VornhaldEvents_RightButtonIsDown() { return 0; }
RBBoolean VornhaldEvents_MiddleButtonIsDown() { return 0; }
RBInteger VornhaldEvents_DoubleClickDistance() { return 0; }
RBInteger VornhaldEvents_DragThreshold() { return 0; }
