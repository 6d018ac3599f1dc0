#include "dock_tile.h"

#include <string.h>

#include "appkit_seam.h"
#include "host.h"
#include "string_conversion.h"

namespace {

constexpr const char *kTrueWindowDeclaration = "TrueWindow() as Window";
typedef REALobject (*TrueWindowFn)(REALobject owner);

// The owner's "TrueWindow() as Window", loaded from the first owner that
// needs it, and kept for the process: a later start uses it again.
host::Kept<TrueWindowFn, host::Lifetime::kProcess> gTrueWindow;

// The true window of a non-nil owner, holding one reference the caller gives
// back with ReleaseTrueWindow; nil when the method cannot be had.
REALobject TrueWindow(REALobject owner) {
  TrueWindowFn trueWindow = gTrueWindow.Get([owner] {
    return reinterpret_cast<TrueWindowFn>(
        host::LoadObjectMethod(owner, kTrueWindowDeclaration));
  });
  if (!trueWindow) return nullptr;
  return trueWindow(owner);
}

void ReleaseTrueWindow(REALobject window) {
  host::UnlockObject(window);
}

// AppKit objects are the main thread's: elsewhere every member raises
// ThreadAccessingUIException and touches nothing.
bool OnAppKitThread() { return host::RequireMainThread(&pthread_main_np); }

// The native window behind a true window: its "Handle", a pointer-sized
// Integer on 64-bit hosts, so it is read at the host's word size.
bool ReadNativeWindow(REALobject window, NSWindow **native) {
  RBInteger handle = 0;
  if (!host::GetPropValueInteger(window, "Handle", &handle)) return false;
  *native = (__bridge NSWindow *)reinterpret_cast<void *>(handle);
  return true;
}

// Whether the window's tile shows the application badge: only a BOOL whose
// byte is exactly 1 counts as true.
RBBoolean ShowsBadge(NSWindow *native) {
  BOOL shows = appkit::ShowsApplicationBadge(appkit::DockTile(native));
  unsigned char byte = 0;
  static_assert(sizeof shows == 1, "BOOL is one byte");
  memcpy(&byte, &shows, 1);
  return byte == 1 ? 1 : 0;
}

void SetShowsBadge(NSWindow *native, RBBoolean value) {
  NSDockTile *tile = appkit::DockTile(native);
  appkit::SetShowsApplicationBadge(tile, value != 0 ? YES : NO);
  appkit::Display(tile);
}

}  // namespace

REALstring OSXDockTile_GetLabel() {
  if (!OnAppKitThread()) return nullptr;
  NSDockTile *tile = appkit::DockTile(NSApp);
  NSString *label = appkit::BadgeLabel(tile);  // not ours: never released here
  return CFStringToREALString((__bridge CFStringRef)label);
}

void OSXDockTile_SetLabel(REALstring value) {
  if (!OnAppKitThread()) return;
  CFStringRef text = REALStringToCFString(value);
  NSDockTile *tile = appkit::DockTile(NSApp);
  appkit::SetBadgeLabel(tile, (__bridge NSString *)text);
  appkit::Display(tile);
  if (text) CFRelease(text);
}

RBBoolean OSXDockTile_GetWindowShowsApplicationBadge(REALobject owner) {
  if (!OnAppKitThread() || !owner) return 0;
  REALobject window = TrueWindow(owner);
  if (!window) return 0;
  RBBoolean result = 0;
  NSWindow *native = nil;
  if (ReadNativeWindow(window, &native)) result = ShowsBadge(native);
  ReleaseTrueWindow(window);
  return result;
}

void OSXDockTile_SetWindowShowsApplicationBadge(REALobject owner, RBBoolean value) {
  if (!OnAppKitThread() || !owner) return;
  REALobject window = TrueWindow(owner);
  if (!window) return;
  NSWindow *native = nil;
  if (ReadNativeWindow(window, &native)) SetShowsBadge(native, value);
  ReleaseTrueWindow(window);
}

// A DesktopWindow is its own true window: its handle is read from the owner,
// which is borrowed for the call, so nothing is loaded or released.
RBBoolean OSXDockTile_GetDesktopWindowShowsApplicationBadge(REALobject owner) {
  if (!OnAppKitThread() || !owner) return 0;
  NSWindow *native = nil;
  return ReadNativeWindow(owner, &native) ? ShowsBadge(native) : 0;
}

void OSXDockTile_SetDesktopWindowShowsApplicationBadge(REALobject owner, RBBoolean value) {
  if (!OnAppKitThread() || !owner) return;
  NSWindow *native = nil;
  if (ReadNativeWindow(owner, &native)) SetShowsBadge(native, value);
}
