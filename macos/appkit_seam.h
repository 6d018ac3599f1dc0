// The AppKit messages VHBrimtool5 sends. On macOS they come from
// <AppKit/AppKit.h>; elsewhere this header declares the few classes and
// methods used, and the project's AppKit stand-in (a real Objective-C library
// on GCC's runtime) implements them. Either way every use below is a real
// message send, so a nil receiver answers nil, 0 or NO.
//
// Objective-C++ only.
#pragma once

#include "corefoundation_seam.h"

#if defined(__APPLE__)
#import <AppKit/AppKit.h>
#else
#include <objc/objc.h>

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
