// What the macOS build of VHBrimtool5 imports, bound to this machine: the C
// library calls to glibc, objc_msgSend to a bridge into GCC's Objective-C
// runtime (so every message reaches the AppKit stand-in's objects), and
// AppKit's NSApp and the CoreFoundation string calls to the AppKit stand-in.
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

// The stand-in for `symbol` (with its leading underscore) from `library`;
// null when there is none. A macho::Resolver.
void *Resolve(const std::string &library, const std::string &symbol);

// objc_msgSend for messages of at most one integer or pointer argument: the
// selector arrives as its name (no runtime uniques the image's selector
// references), is registered with GCC's runtime and sent to `receiver`; nil
// answers 0. A selector the receiver does not recognise stops the process,
// as the uncaught exception does on macOS.
extern "C" uintptr_t MessageBridge(void *receiver, const char *selectorName, uintptr_t arg);

}  // namespace macos_imports
