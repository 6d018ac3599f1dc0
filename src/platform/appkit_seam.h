// The AppKit messages and CoreGraphics calls the plugins make on macOS
// (VHBrimtool5's Dock tile, VHBrimtool3's VornhaldEvents). With Apple's SDK
// they come from <AppKit/AppKit.h>, which brings CoreGraphics too. Without it
// this header declares the few types, classes, methods and functions used:
// for a Mach-O build on Apple's Objective-C runtime against the project's
// own SDK stubs (src/platform/macos-sdk), and for the stand-in test builds on
// GCC's runtime, where the project's AppKit stand-in implements them. Either
// way every use below is a real message send, so a nil receiver answers nil,
// 0 or NO.
//
// The code sends its messages through the functions of namespace appkit at
// the end, one per message. In Objective-C++ they are message expressions.
// The 32-bit macOS library is compiled as plain C++ (its Objective-C
// runtime is the legacy one, and the library carries no Objective-C
// metadata for it to read): there the same functions call the runtime's
// public functions, objc_getClass for a class, sel_registerName for each
// selector, and objc_msgSend, objc_msgSend_stret (a struct result in
// memory) or objc_msgSend_fpret (a floating-point result), as the runtime
// documents them.
#pragma once

#include "corefoundation_seam.h"

#if defined(__APPLE__)
// pthread_main_np: whether the caller runs on the process's main thread, the
// one on which AppKit objects may be used.
#include <pthread.h>
#else
// libSystem's pthread_main_np, which glibc lacks: in the stand-in test builds
// the AppKit stand-in answers it.
extern "C" VH_APPKIT_API int pthread_main_np(void);
#endif

#if defined(__APPLE__) && __has_include(<AppKit/AppKit.h>) && defined(__OBJC__)
#import <AppKit/AppKit.h>
#else
#if defined(__APPLE__) && !defined(__OBJC__)
// The 32-bit build, plain C++: the runtime's types and the functions that
// send a message, as <objc/objc.h> and <objc/message.h> declare them.
typedef struct objc_object *id;
typedef struct objc_class *Class;
typedef struct objc_selector *SEL;
typedef signed char BOOL;
#define YES ((BOOL)1)
#define NO ((BOOL)0)
#define nil nullptr
// An object pointer cast to or from a CoreFoundation one needs no keyword.
#define __bridge
extern "C" {
id objc_getClass(const char *name);
SEL sel_registerName(const char *name);
// Declared without a signature: each use casts it to the message's own.
void objc_msgSend(void);
void objc_msgSend_stret(void);
void objc_msgSend_fpret(void);
}
struct NSObject;
struct NSString;
struct NSDockTile;
struct NSWindow;
struct NSApplication;
struct NSEvent;
#elif defined(__APPLE__)
// Apple's runtime: id, Class and SEL are built into the compiler; BOOL is a
// signed char on Intel Macs and a bool on Apple silicon.
#if defined(__arm64__) || defined(__aarch64__)
typedef bool BOOL;
#else
typedef signed char BOOL;
#endif
#define YES ((BOOL)1)
#define NO ((BOOL)0)
#define nil nullptr
#else
#include <objc/objc.h>
#endif

#if defined(__OBJC__)
__attribute__((objc_root_class))
@interface NSObject {
  Class isa;
}
@end

// A string object that is also a CFStringRef (toll-free bridged).
@interface NSString : NSObject
@end

@interface NSDockTile : NSObject
- (NSString *)badgeLabel;
- (void)setBadgeLabel:(NSString *)label;
- (void)display;
- (BOOL)showsApplicationBadge;
- (void)setShowsApplicationBadge:(BOOL)flag;
@end

#endif

// Geometry: NSPoint and NSRect are CoreGraphics' CGPoint and CGRect, of
// doubles (of floats on 32-bit macOS, and so in the stand-in built for
// 32-bit x86). Global display coordinates have their
// origin at the top left of the main display (the one with the menu bar),
// y downward; AppKit's screen coordinates have it at the bottom left, y
// upward. Both are in points.
#if defined(__LP64__)
typedef double CGFloat;
#else
typedef float CGFloat;
#endif
struct CGPoint {
  CGFloat x;
  CGFloat y;
};
struct CGSize {
  CGFloat width;
  CGFloat height;
};
struct CGRect {
  CGPoint origin;
  CGSize size;
};
typedef CGPoint NSPoint;
typedef CGRect NSRect;
typedef unsigned long NSUInteger;
typedef double NSTimeInterval;

#if defined(__OBJC__)
@interface NSWindow : NSObject
- (NSDockTile *)dockTile;
// The window's frame in screen coordinates, and the content area a frame
// of that size holds (the frame without the title bar).
- (NSRect)frame;
- (NSRect)contentRectForFrameRect:(NSRect)frameRect;
@end

@interface NSApplication : NSObject
- (NSDockTile *)dockTile;
// The window that receives keyboard events; nil when none of ours has.
- (NSWindow *)keyWindow;
@end

@interface NSEvent : NSObject
// The mouse buttons down now, in the hardware: bit 0 the left (primary),
// bit 1 the right, bit 2 the middle button.
+ (NSUInteger)pressedMouseButtons;
// The longest time between two clicks of a double click, in seconds.
+ (NSTimeInterval)doubleClickInterval;
@end

#endif  // __OBJC__

// The application object; nil in a process that has none.
extern "C" VH_APPKIT_API NSApplication *NSApp;

// CoreGraphics.
typedef uint32_t CGDirectDisplayID;
typedef int32_t CGError;
typedef struct __CGEvent *CGEventRef;
typedef struct __CGEventSource *CGEventSourceRef;

extern "C" {
// Moves the pointer to a point in global display coordinates, without
// posting a mouse event.
VH_APPKIT_API CGError CGWarpMouseCursorPosition(CGPoint point);
// A new event (released with CFRelease); from a null source, an event whose
// location is the pointer's now. May be null.
VH_APPKIT_API CGEventRef CGEventCreate(CGEventSourceRef source);
// The event's location in global display coordinates.
VH_APPKIT_API CGPoint CGEventGetLocation(CGEventRef event);
// The main display: the one at (0, 0) of the global display space.
VH_APPKIT_API CGDirectDisplayID CGMainDisplayID(void);
// A display's bounds in global display coordinates.
VH_APPKIT_API CGRect CGDisplayBounds(CGDirectDisplayID display);
}
#endif

// --- The messages the plugins send, one function each ---------------------

namespace appkit {

#if defined(__OBJC__)
inline NSDockTile *DockTile(NSApplication *application) { return [application dockTile]; }
inline NSDockTile *DockTile(NSWindow *window) { return [window dockTile]; }
inline NSString *BadgeLabel(NSDockTile *tile) { return [tile badgeLabel]; }
inline void SetBadgeLabel(NSDockTile *tile, NSString *label) { [tile setBadgeLabel:label]; }
inline void Display(NSDockTile *tile) { [tile display]; }
inline BOOL ShowsApplicationBadge(NSDockTile *tile) { return [tile showsApplicationBadge]; }
inline void SetShowsApplicationBadge(NSDockTile *tile, BOOL flag) {
  [tile setShowsApplicationBadge:flag];
}
inline NSWindow *KeyWindow(NSApplication *application) { return [application keyWindow]; }
inline NSRect Frame(NSWindow *window) { return [window frame]; }
inline NSRect ContentRectForFrameRect(NSWindow *window, NSRect frame) {
  return [window contentRectForFrameRect:frame];
}
inline NSUInteger PressedMouseButtons() { return [NSEvent pressedMouseButtons]; }
inline NSTimeInterval DoubleClickInterval() { return [NSEvent doubleClickInterval]; }
#elif defined(__APPLE__)
// objc_msgSend (or a variant) cast to the message's signature, with the
// selector registered by name. A message to nil answers 0, nil or NO, and
// 0.0 through objc_msgSend_fpret; objc_msgSend_stret leaves a struct
// result untouched for nil, so the struct messages are never sent to nil.
template <typename Result, typename... Arguments>
inline Result Send(void (*send)(void), const void *receiver, const char *selector,
                   Arguments... arguments) {
  using Message = Result (*)(const void *, SEL, Arguments...);
  return reinterpret_cast<Message>(send)(receiver, sel_registerName(selector), arguments...);
}
inline NSDockTile *DockTile(NSApplication *application) {
  return Send<NSDockTile *>(&objc_msgSend, application, "dockTile");
}
inline NSDockTile *DockTile(NSWindow *window) {
  return Send<NSDockTile *>(&objc_msgSend, window, "dockTile");
}
inline NSString *BadgeLabel(NSDockTile *tile) {
  return Send<NSString *>(&objc_msgSend, tile, "badgeLabel");
}
inline void SetBadgeLabel(NSDockTile *tile, NSString *label) {
  Send<void>(&objc_msgSend, tile, "setBadgeLabel:", label);
}
inline void Display(NSDockTile *tile) { Send<void>(&objc_msgSend, tile, "display"); }
inline BOOL ShowsApplicationBadge(NSDockTile *tile) {
  return Send<BOOL>(&objc_msgSend, tile, "showsApplicationBadge");
}
inline void SetShowsApplicationBadge(NSDockTile *tile, BOOL flag) {
  Send<void>(&objc_msgSend, tile, "setShowsApplicationBadge:", flag);
}
inline NSWindow *KeyWindow(NSApplication *application) {
  return Send<NSWindow *>(&objc_msgSend, application, "keyWindow");
}
inline NSRect Frame(NSWindow *window) {
  if (!window) return NSRect{};
  return Send<NSRect>(&objc_msgSend_stret, window, "frame");
}
inline NSRect ContentRectForFrameRect(NSWindow *window, NSRect frame) {
  if (!window) return NSRect{};
  return Send<NSRect>(&objc_msgSend_stret, window, "contentRectForFrameRect:", frame);
}
inline NSUInteger PressedMouseButtons() {
  return Send<NSUInteger>(&objc_msgSend, objc_getClass("NSEvent"), "pressedMouseButtons");
}
inline NSTimeInterval DoubleClickInterval() {
  return Send<NSTimeInterval>(&objc_msgSend_fpret, objc_getClass("NSEvent"), "doubleClickInterval");
}
#endif

}  // namespace appkit
