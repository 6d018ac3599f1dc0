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
// Objective-C++ only.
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

#if defined(__APPLE__) && __has_include(<AppKit/AppKit.h>)
#import <AppKit/AppKit.h>
#else
#if defined(__APPLE__)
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

// Geometry, as 64-bit macOS has it: NSPoint and NSRect are CoreGraphics'
// CGPoint and CGRect, of doubles. Global display coordinates have their
// origin at the top left of the main display (the one with the menu bar),
// y downward; AppKit's screen coordinates have it at the bottom left, y
// upward. Both are in points.
typedef double CGFloat;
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
