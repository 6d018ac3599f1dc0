// The AppKit and CoreFoundation stand-in, as tests drive it (plain C++).
//
// It plays the application object (NSApp, which a test can take away), the
// Dock tiles of the application and of native windows, and CoreFoundation
// strings that are Objective-C objects at the same time (stored as UTF-16, so
// a badge label crosses between the two as on macOS). Every message that
// reaches it and every CoreFoundation call is recorded in order; a message
// sent to nil never reaches it, so it leaves no line.
//
// Call lines:
//   app dockTile                       window1 dockTile
//   app.tile badgeLabel -> cf#4        app.tile badgeLabel -> nil
//   app.tile setBadgeLabel: cf#2 "3"   app.tile setBadgeLabel: nil
//   app.tile display
//   window1.tile showsApplicationBadge -> 2
//   window1.tile setShowsApplicationBadge: 1
//   CFStringGetLength(cf#2) -> 1
//   CFStringGetMaximumSizeForEncoding(1, 0x08000100) -> 3
//   CFStringGetCString(cf#2, 4, 0x08000100) -> true
//   CFRelease(cf#2)
//
// VornhaldEvents' pointer, buttons and windows (VHBrimtool3), messages and
// CoreGraphics calls, numbers as printf's %g, rectangles {x, y, width, height}:
//   app keyWindow -> window1           app keyWindow -> nil
//   window1 frame -> {100, 200, 300, 150}
//   window1 contentRectForFrameRect: {100, 200, 300, 150} -> {100, 200, 300, 122}
//   NSEvent pressedMouseButtons -> 5   NSEvent doubleClickInterval -> 0.5
//   CGMainDisplayID() -> 1             CGDisplayBounds(1) -> {0, 0, 1440, 900}
//   CGEventCreate(NULL) -> event1      CGEventCreate(NULL) -> NULL
//   CGEventGetLocation(event1) -> {150.5, 400}
//   CFRelease(event1)
//   CGWarpMouseCursorPosition({10, -3})
// The pointer is in global display coordinates (top left of the main
// display, y downward), windows in screen coordinates (bottom left, y
// upward), as on macOS. An event holds one reference, its creator's.
//
// Strings: a string a caller made or was given (NewString, REALGetStringCFString
// through the host stand-in's maker) holds one reference, the caller's; the
// string a tile hands out from badgeLabel belongs to the tile. LiveStrings()
// counts the caller-owned strings still referenced, so a leak shows as a count
// above the start; a release of a string with no reference left, or of one the
// caller does not own, and every use of a released or unknown string, is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corefoundation_seam.h"

#define APPKIT_STANDIN_API __attribute__((visibility("default")))

namespace appkit_standin {

// A native window as the host's "Handle" gives it: the window object's address.
typedef intptr_t NativeWindow;

// Back to a new process: an application object with a tile without badge, no
// windows, no strings, empty record.
APPKIT_STANDIN_API void Reset();
// Takes the application object away (NSApp is nil) or gives it back.
APPKIT_STANDIN_API void SetApplicationPresent(bool present);

APPKIT_STANDIN_API NativeWindow NewWindow();  // "window1", "window2", ...

// The application tile's badge text; none when it has no badge.
APPKIT_STANDIN_API std::optional<std::u16string> ApplicationBadge();
APPKIT_STANDIN_API void SetApplicationBadge(const std::optional<std::u16string> &text);
// How often `display` reached the application's tile.
APPKIT_STANDIN_API int ApplicationDisplays();

// The byte showsApplicationBadge of the window's tile answers (any value).
APPKIT_STANDIN_API void SetShowsBadgeAnswer(NativeWindow window, uint8_t byte);
// Every byte setShowsApplicationBadge: received on the window's tile, in order.
APPKIT_STANDIN_API std::vector<uint8_t> ShowsBadgeSettings(NativeWindow window);
APPKIT_STANDIN_API int WindowDisplays(NativeWindow window);

// --- VornhaldEvents ---
struct Rect {
  double x, y, width, height;
};
// The window the application's keyWindow answers; 0: none.
APPKIT_STANDIN_API void SetKeyWindow(NativeWindow window);
// A window's frame, and the height of its title bar: its content area is
// the frame without the bar's height at the top.
APPKIT_STANDIN_API void SetWindowFrame(NativeWindow window, const Rect &frame, double titleBar);
// The main display's bounds (start: {0, 0, 1440, 900}).
APPKIT_STANDIN_API void SetMainDisplayBounds(const Rect &bounds);
// The pointer, moved by the test or by CGWarpMouseCursorPosition (start: 0, 0).
APPKIT_STANDIN_API void SetPointer(double x, double y);
APPKIT_STANDIN_API Rect Pointer();  // x and y; width and height 0
// What pressedMouseButtons and doubleClickInterval answer (start: 0, 0.5 s).
APPKIT_STANDIN_API void SetPressedMouseButtons(unsigned long buttons);
APPKIT_STANDIN_API void SetDoubleClickInterval(double seconds);
// Whether CGEventCreate answers NULL, as it may.
APPKIT_STANDIN_API void SetEventCreateFails(bool fails);
// Events made by CGEventCreate and not yet released.
APPKIT_STANDIN_API int LiveEvents();

// --- libSystem's pthread_main_np, which glibc lacks --------------------------
// What it answers: whether the caller is the process's main thread (none),
// or always `answer`. Its calls are counted, not recorded with the messages.
APPKIT_STANDIN_API void SetMainThreadAnswer(std::optional<bool> answer);
APPKIT_STANDIN_API int MainThreadQueries();

// Strings, held by the caller (one reference).
APPKIT_STANDIN_API CFStringRef NewString(const std::u16string &units);
// The same from UTF-8 bytes, typed as the host stand-in's CFString maker
// (Host::SetCFStringMaker) takes it.
APPKIT_STANDIN_API const void *NewStringFromUTF8(const std::string &bytes);
APPKIT_STANDIN_API std::string Name(CFStringRef text);  // "cf#3", "nil"
APPKIT_STANDIN_API int LiveStrings();

// The record of calls, and the misuse seen (empty when all went well).
APPKIT_STANDIN_API std::vector<std::string> Calls();
APPKIT_STANDIN_API void ClearCalls();
APPKIT_STANDIN_API std::vector<std::string> Errors();

// UTF-16 to UTF-8, for tests and messages; unpaired surrogates give nothing.
APPKIT_STANDIN_API std::optional<std::string> ToUTF8(const std::u16string &units);

}  // namespace appkit_standin

// Plain C entry points, for a host that finds the stand-in by name in a
// plugin's dependencies (xojo-host): they do what NewStringFromUTF8 and
// NewWindow do.
extern "C" {
// libSystem's, as SetMainThreadAnswer scripts it.
APPKIT_STANDIN_API int pthread_main_np(void);
APPKIT_STANDIN_API const void *appkit_standin_NewStringFromUTF8(const char *bytes, size_t length);
APPKIT_STANDIN_API intptr_t appkit_standin_NewWindow(void);
}
