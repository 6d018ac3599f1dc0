// VornhaldEvents: the mouse pointer, the mouse buttons and the desktop's
// caret, double-click and drag settings, asked of user32 on every call.
#include "desktop_input.h"

#include <cmath>
#include <cstdint>

#include "host.h"
#include "user32_seam.h"

namespace {

typedef void (*PointConstructorFn)(REALobject point, RBInteger x, RBInteger y);

// Shared by every thread that calls GetMouse; a thread that finds one empty
// asks the host, which gives every thread the same answer.
SharedAddress<REALclassRef> gPointClass;
SharedAddress<PointConstructorFn> gPointConstructor;

constexpr UINT kNoBlink = 0xFFFFFFFFu;
constexpr int kVirtualKeyLeft = 0x01;
constexpr int kVirtualKeyRight = 0x02;
constexpr int kVirtualKeyMiddle = 0x04;
constexpr int kDoubleClickWidth = 36;   // SM_CXDOUBLECLK
constexpr int kDoubleClickHeight = 37;  // SM_CYDOUBLECLK
constexpr int kDragWidth = 68;          // SM_CXDRAG
constexpr int kDragHeight = 69;         // SM_CYDRAG

// Truncation toward zero, saturated to the 32-bit range (NaN gives 0), so
// no coordinate the host passes can make the conversion undefined.
int ToScreenCoordinate(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int>(value);
}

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

}  // namespace

void ClearPointCache() {
  gPointClass.Store(nullptr);
  gPointConstructor.Store(nullptr);
}

void VornhaldEvents_SetMouse(double x, double y) {
  SetCursorPos(ToScreenCoordinate(x), ToScreenCoordinate(y));
}

REALobject VornhaldEvents_GetMouse() {
  REALclassRef pointClass = gPointClass.Load();
  if (!pointClass) {
    pointClass = host::ObjectType("REALbasic.Point");
    gPointClass.Store(pointClass);
  }
  if (!pointClass) return nullptr;
  REALobject point = host::CreateInstance(pointClass);
  if (!point) return nullptr;
  PointConstructorFn constructor = gPointConstructor.Load();
  if (!constructor) {
    constructor = reinterpret_cast<PointConstructorFn>(
        host::LoadObjectMethod(point, "Constructor(x as Integer, y as Integer)"));
    gPointConstructor.Store(constructor);
  }
  if (!constructor) {
    // An object that cannot be constructed is given back, not returned half-made.
    host::UnlockObject(point);
    return nullptr;
  }
  POINT position = {0, 0};
  GetCursorPos(&position);
  ScreenToClient(GetForegroundWindow(), &position);
  constructor(point, position.x, position.y);
  return point;
}

RBBoolean VornhaldEvents_CursorBlink() { return GetCaretBlinkTime() == kNoBlink ? 1 : 0; }

RBInteger VornhaldEvents_DoubleClickTime() {
  return static_cast<int32_t>(GetDoubleClickTime()) / 16;
}

RBBoolean VornhaldEvents_LeftButtonIsDown() { return ButtonIsDown(kVirtualKeyLeft); }
RBBoolean VornhaldEvents_RightButtonIsDown() { return ButtonIsDown(kVirtualKeyRight); }
RBBoolean VornhaldEvents_MiddleButtonIsDown() { return ButtonIsDown(kVirtualKeyMiddle); }

RBInteger VornhaldEvents_DoubleClickDistance() {
  return LargerSide(kDoubleClickHeight, kDoubleClickWidth);
}

RBInteger VornhaldEvents_DragThreshold() { return LargerSide(kDragHeight, kDragWidth); }
