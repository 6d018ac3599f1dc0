// What the macOS builds of the plugins import, bound to this machine: the C
// library calls to glibc, objc_msgSend and objc_msgSend_stret to bridges
// into GCC's Objective-C runtime (so every message reaches the AppKit
// stand-in's objects), and AppKit's NSApp, the CoreFoundation calls and
// the CoreGraphics calls to the AppKit stand-in.
// An import not in the table has no answer, so loading an image that needs
// it fails and names it.
#pragma once

#include <cstdint>
#include <string>

namespace macos_imports {

// The install names the plugin's imports are asked of.
constexpr const char *kLibSystem = "/usr/lib/libSystem.B.dylib";
constexpr const char *kLibObjc = "/usr/lib/libobjc.A.dylib";
constexpr const char *kFoundation = "/System/Library/Frameworks/Foundation.framework/Versions/C/Foundation";
constexpr const char *kAppKit = "/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit";
constexpr const char *kCoreFoundation =
    "/System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation";
constexpr const char *kCoreGraphics =
    "/System/Library/Frameworks/CoreGraphics.framework/Versions/A/CoreGraphics";

// The stand-in for `symbol` (with its leading underscore) from `library`;
// null when there is none. A macho::Resolver.
void *Resolve(const std::string &library, const std::string &symbol);

// objc_msgSend, for a message of any signature (x86-64 or aarch64
// assembly): the
// selector arrives as its name (no runtime uniques the image's selector
// references); the bridge keeps every argument register and the stack as
// they are, looks the method up in GCC's runtime with the selector
// registered there, and jumps to it with that selector, so the method gets
// the arguments and gives its result as the caller passed and expects them
// (doubles and small structs in registers, large structs on the stack:
// macOS and Linux share the x86-64 calling convention, and on arm64 a
// message's arguments are never variadic, so Apple's differences do not
// arise). nil answers 0 in every result register (rax, rdx, xmm0, xmm1;
// x0, x1, d0-d3). A selector the receiver does
// not recognise stops the process, as the uncaught exception does on macOS.
// Declared here for a one-integer-argument call; cast it for others.
extern "C" uintptr_t MessageBridge(void *receiver, const char *selectorName, uintptr_t arg);

#if defined(__x86_64__) || defined(__i386__)
// objc_msgSend_stret, for a message whose result is a struct returned in
// memory (an NSRect): the result's address comes first, in rdi, then the
// receiver and the selector's name. The same bridge; nil leaves the result
// untouched. Declared for a message without arguments; cast it for others.
// (arm64 has none: a struct result's address is in x8 for objc_msgSend.)
extern "C" void MessageBridgeStret(void *result, void *receiver, const char *selectorName);
#endif

#if defined(__i386__)
// The 32-bit library registers its selectors through sel_registerName,
// which is GCC's runtime's here, so on i386 the bridges get a selector of
// that runtime, not a name (declared as a name above for the 64-bit
// builds' tests). objc_msgSend_fpret is the same bridge, but nil answers
// 0.0 on the x87 stack.
extern "C" double MessageBridgeFpret(void *receiver, const void *selector);
#endif

}  // namespace macos_imports
