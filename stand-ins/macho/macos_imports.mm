#include "macos_imports.h"

#include <objc/message.h>
#include <objc/runtime.h>
#include <strings.h>
#include <sys/random.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appkit_seam.h"
#include "libsystem_shims.h"

extern "C" void __stack_chk_fail(void);

namespace macos_imports {
namespace {

template <typename T>
void *Address(T *entry) {
  return reinterpret_cast<void *>(entry);
}

// The canary the image's stack protector compares with: ours, random per process.
uintptr_t StackGuard() {
  uintptr_t value = 0;
  if (getrandom(&value, sizeof value, 0) != sizeof value) value = 0x5ad3c0de5ad3c0deu;
  return value;
}
uintptr_t gStackGuard = StackGuard();

// Every lazy symbol is bound at load, so the stub binder is never reached.
void StubBinder() {
  std::fprintf(stderr, "dyld_stub_binder called: a lazy symbol was not bound at load\n");
  std::abort();
}

struct Import {
  const char *library;
  const char *symbol;
  void *address;
};

// One row per import: library, symbol as the image names it, stand-in.
const Import kImports[] = {
    // libSystem: the C library, whose calls mean the same in glibc.
    {kLibSystem, "_malloc", Address(&::malloc)},
    {kLibSystem, "_calloc", Address(&::calloc)},
    {kLibSystem, "_realloc", Address(&::realloc)},
    {kLibSystem, "_free", Address(&::free)},
    {kLibSystem, "_strlen", Address(&::strlen)},
    {kLibSystem, "_memcpy", Address(&::memcpy)},
    {kLibSystem, "_memmove", Address(&::memmove)},
    {kLibSystem, "_memset", Address(&::memset)},
    {kLibSystem, "_memcmp", Address(&::memcmp)},
    {kLibSystem, "_bzero", Address(&::bzero)},
    {kLibSystem, "___stack_chk_fail", Address(&::__stack_chk_fail)},
    {kLibSystem, "___stack_chk_guard", &gStackGuard},
    {kLibSystem, "dyld_stub_binder", Address(&StubBinder)},
    // libobjc
    {kLibObjc, "_objc_msgSend", Address(&MessageBridge)},
    // AppKit
    {kAppKit, "_NSApp", &NSApp},
    // CoreFoundation
    {kCoreFoundation, "_CFStringGetLength", Address(&::CFStringGetLength)},
    {kCoreFoundation, "_CFStringGetMaximumSizeForEncoding",
     Address(&::CFStringGetMaximumSizeForEncoding)},
    {kCoreFoundation, "_CFStringGetCString", Address(&::CFStringGetCString)},
    {kCoreFoundation, "_CFRelease", Address(&::CFRelease)},
};

// The Objective-C classes each library gives, as `_OBJC_CLASS_$_Name`:
// GCC's runtime class of the same name.
struct ClassImport {
  const char *library;
  const char *name;
};
const ClassImport kClasses[] = {
    {kLibObjc, "NSObject"},
    {kFoundation, "NSString"},
    {kAppKit, "NSApplication"},
    {kAppKit, "NSDockTile"},
    {kAppKit, "NSWindow"},
};
constexpr const char kClassPrefix[] = "_OBJC_CLASS_$_";

}  // namespace

void *Resolve(const std::string &library, const std::string &symbol) {
  // VHBrimtoolLinux's libSystem calls: libsystem_shims.cpp.
  if (library == kLibSystem) {
    if (void *shim = macos_libsystem::Resolve(symbol)) return shim;
  }
  for (const Import &import : kImports) {
    if (library == import.library && symbol == import.symbol) return import.address;
  }
  if (symbol.rfind(kClassPrefix, 0) == 0) {
    const std::string name = symbol.substr(sizeof kClassPrefix - 1);
    for (const ClassImport &cls : kClasses) {
      if (library == cls.library && name == cls.name) {
        return (__bridge void *)objc_getClass(cls.name);
      }
    }
  }
  return nullptr;
}

extern "C" uintptr_t MessageBridge(void *receiver, const char *selectorName, uintptr_t arg) {
  if (!receiver) return 0;
  id object = (__bridge id)receiver;
  SEL selector = sel_registerName(selectorName);
  Class cls = object_getClass(object);
  if (!class_respondsToSelector(cls, selector)) {
    std::fprintf(stderr, "objc_msgSend: %c[%s %s]: unrecognized selector\n",
                 class_isMetaClass(cls) ? '+' : '-', class_getName(cls), selectorName);
    std::abort();
  }
  IMP method = objc_msg_lookup(object, selector);
  return reinterpret_cast<uintptr_t (*)(id, SEL, uintptr_t)>(method)(object, selector, arg);
}

}  // namespace macos_imports
