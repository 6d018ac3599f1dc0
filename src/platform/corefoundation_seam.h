// The CoreFoundation string calls VHBrimtool5 uses. With Apple's SDK they come
// from <CoreFoundation/CoreFoundation.h>; without it this header declares them
// with CoreFoundation's types: for the Mach-O build against the project's own
// SDK stubs (src/platform/macos-sdk), and for the stand-in test build, where the
// project's AppKit stand-in implements them.
//
// Plain C++: the tests include it too.
#pragma once

#if defined(__APPLE__) && __has_include(<CoreFoundation/CoreFoundation.h>)
#include <CoreFoundation/CoreFoundation.h>
#else
#include <stdint.h>

#if defined(__APPLE__)
#define VH_APPKIT_API
#else
#define VH_APPKIT_API __attribute__((visibility("default")))
#endif

typedef long CFIndex;
typedef uint32_t CFStringEncoding;
typedef unsigned char Boolean;
typedef const void *CFTypeRef;
typedef const struct __CFString *CFStringRef;

constexpr CFIndex kCFNotFound = -1;
constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;

extern "C" {
// Length in UTF-16 code units.
VH_APPKIT_API CFIndex CFStringGetLength(CFStringRef text);
// The most bytes `length` UTF-16 units can take in `encoding`, or kCFNotFound.
VH_APPKIT_API CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// Writes the text and a terminating zero byte; false when they do not fit or
// the text cannot be converted.
VH_APPKIT_API Boolean CFStringGetCString(CFStringRef text, char *buffer, CFIndex bufferSize,
                                         CFStringEncoding encoding);
VH_APPKIT_API void CFRelease(CFTypeRef object);
}
#endif
