// VornhaldEvents on Linux: the pointer, the buttons and the desktop's
// settings, asked of the X server on every call, in the units and
// coordinates of the Windows methods (pixels of the root window).
//
// The X client library is loaded at run time, once (dlopen of libX11.so.6);
// the plugin never links it, so a console program or a machine without X
// loads the plugin all the same. Without the library, or without a display
// (DISPLAY unset, or nobody serving it), every method gives the neutral
// answer: the pointer does not move, GetMouse gives nil, no button is down,
// CursorBlink is False and the three numbers are 0.
//
// The library's loading is x11_library_x11.cpp; the connection the calls
// share, with its deadlines and its guard against Xlib ending the process,
// x11_connection_x11.cpp; the front window and the settings' property,
// x11_windows_x11.cpp.
#include <stdint.h>
#include <string.h>

#include "desktop_input.h"
#include "x11_connection_x11.h"
#include "x11_windows_x11.h"

namespace {

RBBoolean ButtonIsDown(unsigned int buttonMask) {
  bool down = false;
  x11::Use([&](const x11::Connection &c) {
    int x = 0, y = 0;
    unsigned int mask = 0;
    down = c.Pointer(x, y, mask) && (mask & buttonMask) != 0;
  });
  return down ? 1 : 0;
}

// The desktop settings VornhaldEvents reports, from the XSETTINGS manager.
enum Setting { kCursorBlink, kDoubleClickTime, kDoubleClickDistance, kDragThreshold, kSettings };

const char *const kSettingNames[kSettings] = {
    "Net/CursorBlink", "Net/DoubleClickTime", "Net/DoubleClickDistance",
    "Net/DndDragThreshold"};

// GTK's documented defaults, for a desktop whose settings manager does not
// say: the cursor blinks, 400 ms, 5 pixels, 8 pixels.
const int32_t kDefaults[kSettings] = {1, 400, 5, 8};

// One setting of the desktop; false when there is no display.
bool DesktopSetting(Setting which, int32_t &value) {
  int32_t settings[kSettings];
  memcpy(settings, kDefaults, sizeof settings);
  if (!x11::Use([&](const x11::Connection &c) {
        x11::ReadDesktopSettings(c, kSettingNames, kSettings, settings);
      })) {
    return false;
  }
  value = settings[which];
  // A time is never negative: such a value reads as not set.
  if (which == kDoubleClickTime && value < 0) value = kDefaults[kDoubleClickTime];
  return true;
}

// A number setting: 0 when there is no display.
int32_t DesktopNumber(Setting which) {
  int32_t value = 0;
  return DesktopSetting(which, value) ? value : 0;
}

// Xlib takes a coordinate as an int and the protocol carries 16 bits of it:
// beyond that range the pointer goes to the edge, as on Windows, rather than
// to wherever the wrapped number points.
int ToWireCoordinate(double value) {
  int32_t v = desktop_input::ToScreenCoordinate(value);
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return v;
}

}  // namespace

void VornhaldEvents_SetMouse(double x, double y) {
  const int wireX = ToWireCoordinate(x), wireY = ToWireCoordinate(y);
  x11::Use([&](const x11::Connection &c) {
    c.x().warpPointer(c.display(), x11::kNone, c.root(), 0, 0, 0, 0, wireX, wireY);
    c.x().sync(c.display(), x11::kFalse);
  });
}

REALobject VornhaldEvents_GetMouse() {
  return desktop_input::NewPoint(&x11::PointerInFrontWindow);
}

// True when the caret does not blink, as on Windows.
RBBoolean VornhaldEvents_CursorBlink() {
  int32_t blinks = 1;
  return DesktopSetting(kCursorBlink, blinks) && blinks == 0 ? 1 : 0;
}

RBInteger VornhaldEvents_DoubleClickTime() {
  return desktop_input::DoubleClickTicks(DesktopNumber(kDoubleClickTime));
}

RBBoolean VornhaldEvents_LeftButtonIsDown() { return ButtonIsDown(x11::kButton1Mask); }
RBBoolean VornhaldEvents_RightButtonIsDown() { return ButtonIsDown(x11::kButton3Mask); }
RBBoolean VornhaldEvents_MiddleButtonIsDown() { return ButtonIsDown(x11::kButton2Mask); }

RBInteger VornhaldEvents_DoubleClickDistance() { return DesktopNumber(kDoubleClickDistance); }

RBInteger VornhaldEvents_DragThreshold() { return DesktopNumber(kDragThreshold); }
