// The AppKit messages VHBrimtool5 sends. With Apple's SDK they come from
// <AppKit/AppKit.h>. Without it this header declares the few classes and
// methods used: for a Mach-O build on Apple's Objective-C runtime against the
// project's own SDK stubs (macos/sysroot), and for the Linux test build on
// GCC's runtime, where the project's AppKit stand-in implements them. Either
// way every use below is a real message send, so a nil receiver answers nil,
// 0 or NO.
//
// Objective-C++ only.
#pragma once

#include "corefoundation_seam.h"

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

@interface NSApplication : NSObject
- (NSDockTile *)dockTile;
@end

@interface NSWindow : NSObject
- (NSDockTile *)dockTile;
@end

// The application object; nil in a process that has none.
extern "C" VH_APPKIT_API NSApplication *NSApp;
#endif
