// VornhaldEvents on Windows: the mouse pointer, the mouse buttons and the
// desktop's caret, double-click and drag settings, asked of user32 on every
// call. The test build on Linux runs the same code against the project's
// user32 stand-in.
#include <stdint.h>

#include "desktop_input.h"
#include "user32_seam.h"

namespace {

constexpr UINT kNoBlink = 0xFFFFFFFFu;
constexpr int kVirtualKeyLeft = 0x01;
constexpr int kVirtualKeyRight = 0x02;
constexpr int kVirtualKeyMiddle = 0x04;
constexpr int kDoubleClickWidth = 36;   // SM_CXDOUBLECLK
constexpr int kDoubleClickHeight = 37;  // SM_CYDOUBLECLK
constexpr int kDragWidth = 68;          // SM_CXDRAG
constexpr int kDragHeight = 69;         // SM_CYDRAG

RBBoolean ButtonIsDown(int virtualKey) {
  return (static_cast<uint16_t>(GetKeyState(virtualKey)) & 0x8000u) != 0 ? 1 : 0;
}

// The larger side of a rectangle whose height and width are system metrics,
// read again for the answer; the height on a tie.
RBInteger LargerSide(int heightIndex, int widthIndex) {
  int height = GetSystemMetrics(heightIndex);
  int width = GetSystemMetrics(widthIndex);
  return width > height ? GetSystemMetrics(widthIndex) : GetSystemMetrics(heightIndex);
}

// The pointer in the client coordinates of the foreground window, whichever
// application owns it; the point is used as the conversion leaves it.
bool PointerInForegroundWindow(int32_t &x, int32_t &y) {
  POINT position = {0, 0};
  GetCursorPos(&position);
  ScreenToClient(GetForegroundWindow(), &position);
  x = position.x;
  y = position.y;
  return true;
}

}  // namespace

void VornhaldEvents_SetMouse(double x, double y) {
  SetCursorPos(desktop_input::ToScreenCoordinate(x), desktop_input::ToScreenCoordinate(y));
}

REALobject VornhaldEvents_GetMouse() {
  return desktop_input::NewPoint(&PointerInForegroundWindow);
}

RBBoolean VornhaldEvents_CursorBlink() { return GetCaretBlinkTime() == kNoBlink ? 1 : 0; }

RBInteger VornhaldEvents_DoubleClickTime() {
  return desktop_input::DoubleClickTicks(static_cast<int32_t>(GetDoubleClickTime()));
}

RBBoolean VornhaldEvents_LeftButtonIsDown() { return ButtonIsDown(kVirtualKeyLeft); }
RBBoolean VornhaldEvents_RightButtonIsDown() { return ButtonIsDown(kVirtualKeyRight); }
RBBoolean VornhaldEvents_MiddleButtonIsDown() { return ButtonIsDown(kVirtualKeyMiddle); }

RBInteger VornhaldEvents_DoubleClickDistance() {
  return LargerSide(kDoubleClickHeight, kDoubleClickWidth);
}

RBInteger VornhaldEvents_DragThreshold() { return LargerSide(kDragHeight, kDragWidth); }
