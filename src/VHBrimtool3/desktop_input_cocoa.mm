// VornhaldEvents on macOS: the mouse pointer and buttons from CoreGraphics
// and AppKit, asked on every call, in the same coordinates and units as on
// Windows. The test builds here run the same code against the project's
// AppKit and CoreGraphics stand-in.
//
// - SetMouse moves the pointer to (x, y) in global display coordinates:
//   points, origin at the top left of the main display, y downward
//   (CGWarpMouseCursorPosition; the coordinates truncated as on Windows).
// - GetMouse is the pointer (CGEventCreate(NULL) and CGEventGetLocation)
//   relative to the top left of the content area of the application's key
//   window ([NSApp keyWindow], its frame through contentRectForFrameRect:,
//   turned from AppKit's bottom-left screen coordinates into top-left ones
//   with the main display's height, CGDisplayBounds(CGMainDisplayID())),
//   truncated toward zero; negative left of or above the window. nil when
//   the application has no key window (or is no AppKit application: NSApp
//   nil), or CoreGraphics gives no event. On Windows the window is the
//   foreground window of any application; macOS gives a plugin only its own.
// - The button methods read [NSEvent pressedMouseButtons]: bit 0 left, 1
//   right, 2 middle. This is the state of the hardware, as the user holds
//   the buttons now, not the state of the event being handled.
// - DoubleClickTime is [NSEvent doubleClickInterval] in Windows' units
//   (desktop_input::DoubleClickTicks).
// - What macOS does not expose answers fixed values: CursorBlink False (the
//   caret blinks; macOS has no setting that stops it), DoubleClickDistance
//   4 and DragThreshold 4 (Windows' defaults, in points).
//
// Threads: AppKit objects are the main thread's, so GetMouse, which asks the
// application for its key window and that window for its frame, runs only
// there; on any other thread it raises ThreadAccessingUIException and gives
// nil, asking nothing of AppKit, CoreGraphics or the host's Point class. The
// other members stay callable from any thread: CGWarpMouseCursorPosition is a
// CoreGraphics call, and pressedMouseButtons and doubleClickInterval are
// NSEvent class methods that read system state, not AppKit objects.
//
// Without an application object (NSApp nil, a console program) every
// message to it answers nil, so GetMouse gives nil; the NSEvent and
// CoreGraphics calls answer as they do.
#include <stdint.h>

#include "appkit_seam.h"
#include "desktop_input.h"
#include "host.h"

namespace {

constexpr RBInteger kDoubleClickDistance = 4;
constexpr RBInteger kDragThreshold = 4;
constexpr NSUInteger kLeftButton = 1u << 0;
constexpr NSUInteger kRightButton = 1u << 1;
constexpr NSUInteger kMiddleButton = 1u << 2;

RBBoolean ButtonIsDown(NSUInteger button) {
  return (appkit::PressedMouseButtons() & button) != 0 ? 1 : 0;
}

// The pointer relative to the top left of the key window's content area.
bool PointerInKeyWindow(int32_t &x, int32_t &y) {
  NSWindow *window = appkit::KeyWindow(NSApp);
  if (!window) return false;
  const NSRect content = appkit::ContentRectForFrameRect(window, appkit::Frame(window));
  const CGRect mainDisplay = CGDisplayBounds(CGMainDisplayID());
  CGEventRef event = CGEventCreate(nullptr);
  if (!event) return false;
  const CGPoint pointer = CGEventGetLocation(event);
  CFRelease(event);
  // The content area's top edge, from the top of the main display.
  const double top = mainDisplay.size.height - (content.origin.y + content.size.height);
  x = desktop_input::ToScreenCoordinate(pointer.x - content.origin.x);
  y = desktop_input::ToScreenCoordinate(pointer.y - top);
  return true;
}

}  // namespace

void VornhaldEvents_SetMouse(double x, double y) {
  CGPoint point;
  point.x = static_cast<CGFloat>(desktop_input::ToScreenCoordinate(x));
  point.y = static_cast<CGFloat>(desktop_input::ToScreenCoordinate(y));
  CGWarpMouseCursorPosition(point);
}

REALobject VornhaldEvents_GetMouse() {
  if (!host::RequireMainThread(&pthread_main_np)) return nullptr;
  return desktop_input::NewPoint(&PointerInKeyWindow);
}

RBBoolean VornhaldEvents_CursorBlink() { return 0; }

RBInteger VornhaldEvents_DoubleClickTime() {
  return desktop_input::DoubleClickTicks(
      desktop_input::ToScreenCoordinate(appkit::DoubleClickInterval() * 1000.0));
}

RBBoolean VornhaldEvents_LeftButtonIsDown() { return ButtonIsDown(kLeftButton); }
RBBoolean VornhaldEvents_RightButtonIsDown() { return ButtonIsDown(kRightButton); }
RBBoolean VornhaldEvents_MiddleButtonIsDown() { return ButtonIsDown(kMiddleButton); }

RBInteger VornhaldEvents_DoubleClickDistance() { return kDoubleClickDistance; }
RBInteger VornhaldEvents_DragThreshold() { return kDragThreshold; }
