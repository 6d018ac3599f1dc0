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
  if (getrandom(&value, sizeof value, 0) != sizeof value) value = static_cast<uintptr_t>(0x5ad3c0de5ad3c0deu);
  return value;
}
uintptr_t gStackGuard = StackGuard();

// Every lazy symbol is bound at load, so the stub binder is never reached.
void StubBinder() {
  std::fprintf(stderr, "dyld_stub_binder called: a lazy symbol was not bound at load\n");
  std::abort();
}

#if defined(__i386__)
// Darwin's i386 convention returns a struct of 8 bytes or less (a CGPoint of
// two floats) in eax:edx, System V's every struct in memory: the point
// comes back as the 64-bit integer of its bytes, which is returned in
// eax:edx.
uint64_t EventLocationInRegisters(CGEventRef event) {
  const CGPoint point = CGEventGetLocation(event);
  static_assert(sizeof point == 8, "two floats");
  uint64_t bytes = 0;
  std::memcpy(&bytes, &point, sizeof bytes);
  return bytes;
}

// objc_getClass: GCC's runtime class of that name, or nil.
void *LookUpClass(const char *name) { return (__bridge void *)objc_getClass(name); }
#endif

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
#if defined(__x86_64__) || defined(__i386__)
    {kLibObjc, "_objc_msgSend_stret", Address(&MessageBridgeStret)},
#endif
#if defined(__i386__)
    // The 32-bit library finds classes and selectors by name, through GCC's
    // runtime itself, and sends a floating-point result through its own
    // variant (x87: nil answers 0.0 in st0).
    {kLibObjc, "_objc_msgSend_fpret", Address(&MessageBridgeFpret)},
    {kLibObjc, "_sel_registerName", Address(&::sel_registerName)},
    {kLibObjc, "_objc_getClass", Address(&LookUpClass)},
#endif
    // AppKit
    {kAppKit, "_NSApp", &NSApp},
    // CoreFoundation
    {kCoreFoundation, "_CFStringGetLength", Address(&::CFStringGetLength)},
    {kCoreFoundation, "_CFStringGetMaximumSizeForEncoding",
     Address(&::CFStringGetMaximumSizeForEncoding)},
    {kCoreFoundation, "_CFStringGetCString", Address(&::CFStringGetCString)},
    {kCoreFoundation, "_CFRelease", Address(&::CFRelease)},
    // --- VornhaldEvents (VHBrimtool3): CoreGraphics -------------------------
    {kCoreGraphics, "_CGWarpMouseCursorPosition", Address(&::CGWarpMouseCursorPosition)},
    {kCoreGraphics, "_CGEventCreate", Address(&::CGEventCreate)},
#if defined(__i386__)
    {kCoreGraphics, "_CGEventGetLocation", Address(&EventLocationInRegisters)},
#else
    {kCoreGraphics, "_CGEventGetLocation", Address(&::CGEventGetLocation)},
#endif
    {kCoreGraphics, "_CGMainDisplayID", Address(&::CGMainDisplayID)},
    {kCoreGraphics, "_CGDisplayBounds", Address(&::CGDisplayBounds)},
    // --- end VornhaldEvents ---------------------------------------------------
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
    {kAppKit, "NSEvent"},  // VornhaldEvents (VHBrimtool3)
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

// The method `selectorName` names for `receiver` (not nil), and in
// *selector the selector GCC's runtime knows it by; called by the bridges.
extern "C" IMP macos_imports_LookUp(void *receiver, const char *selectorName, SEL *selector) {
  id object = (__bridge id)receiver;
  *selector = sel_registerName(selectorName);
  Class cls = object_getClass(object);
  if (!class_respondsToSelector(cls, *selector)) {
    std::fprintf(stderr, "objc_msgSend: %c[%s %s]: unrecognized selector\n",
                 class_isMetaClass(cls) ? '+' : '-', class_getName(cls), selectorName);
    std::abort();
  }
  return objc_msg_lookup(object, *selector);
}

#if defined(__x86_64__)
// The bridges. Frame: 8 argument registers xmm0-7 at 0..127, rdi rsi rdx
// rcx r8 r9 rax (al: the vector registers a variadic call uses) at
// 128..176, the looked-up selector at 184; 192 bytes keep the stack
// aligned for the call. After `leave` the stack is as the caller left it,
// so arguments on the stack reach the method in place.
#define VH_BRIDGE_SAVE                                       \
  "  push %rbp\n"                                             \
  "  mov %rsp, %rbp\n"                                        \
  "  sub $192, %rsp\n"                                        \
  "  movaps %xmm0, 0(%rsp)\n  movaps %xmm1, 16(%rsp)\n"        \
  "  movaps %xmm2, 32(%rsp)\n  movaps %xmm3, 48(%rsp)\n"       \
  "  movaps %xmm4, 64(%rsp)\n  movaps %xmm5, 80(%rsp)\n"       \
  "  movaps %xmm6, 96(%rsp)\n  movaps %xmm7, 112(%rsp)\n"      \
  "  mov %rdi, 128(%rsp)\n  mov %rsi, 136(%rsp)\n"            \
  "  mov %rdx, 144(%rsp)\n  mov %rcx, 152(%rsp)\n"            \
  "  mov %r8, 160(%rsp)\n  mov %r9, 168(%rsp)\n"              \
  "  mov %rax, 176(%rsp)\n"
#define VH_BRIDGE_RESTORE                                    \
  "  mov %rax, %r11\n"                                        \
  "  movaps 0(%rsp), %xmm0\n  movaps 16(%rsp), %xmm1\n"        \
  "  movaps 32(%rsp), %xmm2\n  movaps 48(%rsp), %xmm3\n"       \
  "  movaps 64(%rsp), %xmm4\n  movaps 80(%rsp), %xmm5\n"       \
  "  movaps 96(%rsp), %xmm6\n  movaps 112(%rsp), %xmm7\n"      \
  "  mov 128(%rsp), %rdi\n  mov 136(%rsp), %rsi\n"            \
  "  mov 144(%rsp), %rdx\n  mov 152(%rsp), %rcx\n"            \
  "  mov 160(%rsp), %r8\n  mov 168(%rsp), %r9\n"              \
  "  mov 176(%rsp), %rax\n"

// objc_msgSend: receiver in rdi, selector name in rsi.
asm(".text\n"
    ".globl MessageBridge\n"
    ".type MessageBridge, @function\n"
    "MessageBridge:\n"
    "  test %rdi, %rdi\n"
    "  jz 1f\n"
    VH_BRIDGE_SAVE
    "  lea 184(%rsp), %rdx\n"
    "  call macos_imports_LookUp@PLT\n"
    VH_BRIDGE_RESTORE
    "  mov 184(%rsp), %rsi\n"
    "  leave\n"
    "  jmp *%r11\n"
    "1:\n"
    "  xor %eax, %eax\n"
    "  xor %edx, %edx\n"
    "  xorps %xmm0, %xmm0\n"
    "  xorps %xmm1, %xmm1\n"
    "  ret\n"
    ".size MessageBridge, .-MessageBridge\n");

// objc_msgSend_stret: result address in rdi, receiver in rsi, selector
// name in rdx.
asm(".text\n"
    ".globl MessageBridgeStret\n"
    ".type MessageBridgeStret, @function\n"
    "MessageBridgeStret:\n"
    "  test %rsi, %rsi\n"
    "  jz 1f\n"
    VH_BRIDGE_SAVE
    "  mov %rsi, %rdi\n"
    "  mov %rdx, %rsi\n"
    "  lea 184(%rsp), %rdx\n"
    "  call macos_imports_LookUp@PLT\n"
    VH_BRIDGE_RESTORE
    "  mov 184(%rsp), %rdx\n"
    "  leave\n"
    "  jmp *%r11\n"
    "1:\n"
    "  mov %rdi, %rax\n"
    "  ret\n"
    ".size MessageBridgeStret, .-MessageBridgeStret\n");

#elif defined(__aarch64__)
// The bridge. Frame (224 bytes, 16-aligned): x29 and x30 at 0, the argument
// registers x0-x7 at 16..79, x8 (where a struct result in memory goes) at
// 80, the looked-up selector at 88, q0-q7 at 96..223. After the frame is
// popped the stack is as the caller left it, so arguments on the stack reach
// the method in place. A struct result goes through x8 on both sides, so one
// bridge serves every signature. x16 is the scratch register a veneer may
// use anyway.
asm(".text\n"
    ".globl MessageBridge\n"
    ".type MessageBridge, %function\n"
    "MessageBridge:\n"
    "  cbz x0, 1f\n"
    "  stp x29, x30, [sp, #-224]!\n"
    "  mov x29, sp\n"
    "  stp x0, x1, [sp, #16]\n  stp x2, x3, [sp, #32]\n"
    "  stp x4, x5, [sp, #48]\n  stp x6, x7, [sp, #64]\n"
    "  str x8, [sp, #80]\n"
    "  stp q0, q1, [sp, #96]\n  stp q2, q3, [sp, #128]\n"
    "  stp q4, q5, [sp, #160]\n  stp q6, q7, [sp, #192]\n"
    "  add x2, sp, #88\n"
    "  bl macos_imports_LookUp\n"
    "  mov x16, x0\n"
    "  ldp q0, q1, [sp, #96]\n  ldp q2, q3, [sp, #128]\n"
    "  ldp q4, q5, [sp, #160]\n  ldp q6, q7, [sp, #192]\n"
    "  ldp x0, x1, [sp, #16]\n  ldp x2, x3, [sp, #32]\n"
    "  ldp x4, x5, [sp, #48]\n  ldp x6, x7, [sp, #64]\n"
    "  ldr x8, [sp, #80]\n"
    "  ldr x1, [sp, #88]\n"
    "  ldp x29, x30, [sp], #224\n"
    "  br x16\n"
    // nil: 0 in every result register (x0, x1, and d0-d3 for a rectangle).
    "1:\n"
    "  mov x1, #0\n"
    "  movi d0, #0\n  movi d1, #0\n  movi d2, #0\n  movi d3, #0\n"
    "  ret\n"
    ".size MessageBridge, .-MessageBridge\n");
#elif defined(__i386__)
// The selector the image passes is GCC's runtime's already (its
// sel_registerName is the runtime's): the method it names for `receiver`
// (not nil), stopping the process when there is none; called by the
// bridges.
extern "C" __attribute__((visibility("hidden"))) IMP macos_imports_Method(void *receiver, SEL selector) {
  id object = (__bridge id)receiver;
  Class cls = object_getClass(object);
  if (!class_respondsToSelector(cls, selector)) {
    std::fprintf(stderr, "objc_msgSend: %c[%s %s]: unrecognized selector\n",
                 class_isMetaClass(cls) ? '+' : '-', class_getName(cls), sel_getName(selector));
    std::abort();
  }
  return objc_msg_lookup(object, selector);
}

// The bridges (cdecl: every argument on the stack). Each asks for the method
// with the receiver and selector copied below an aligned frame of 28 bytes
// (the stack is 16-byte aligned at the call, as at every call on both
// systems), then leaves the frame and jumps to the method, which finds the
// caller's arguments, struct result address included, where the caller put
// them; a method returning a struct in memory pops that address, as the
// caller expects on both systems.
#define VH_BRIDGE_CALL(receiver, selector)                   \
  "  sub $28, %esp\n"                                         \
  "  mov " receiver "(%esp), %eax\n"                          \
  "  mov " selector "(%esp), %ecx\n"                          \
  "  mov %eax, 0(%esp)\n"                                     \
  "  mov %ecx, 4(%esp)\n"                                     \
  "  call macos_imports_Method\n"                             \
  "  add $28, %esp\n"                                         \
  "  jmp *%eax\n"

// objc_msgSend: receiver at 4(%esp), selector at 8(%esp); nil answers 0 in
// eax and edx.
asm(".text\n"
    ".globl MessageBridge\n"
    ".type MessageBridge, @function\n"
    "MessageBridge:\n"
    "  cmpl $0, 4(%esp)\n"
    "  je 1f\n"
    VH_BRIDGE_CALL("32", "36")
    "1:\n"
    "  xor %eax, %eax\n"
    "  xor %edx, %edx\n"
    "  ret\n"
    ".size MessageBridge, .-MessageBridge\n");

// objc_msgSend_fpret: the same; nil answers 0.0 in st0.
asm(".text\n"
    ".globl MessageBridgeFpret\n"
    ".type MessageBridgeFpret, @function\n"
    "MessageBridgeFpret:\n"
    "  cmpl $0, 4(%esp)\n"
    "  je 1f\n"
    VH_BRIDGE_CALL("32", "36")
    "1:\n"
    "  fldz\n"
    "  ret\n"
    ".size MessageBridgeFpret, .-MessageBridgeFpret\n");

// objc_msgSend_stret: the result's address at 4(%esp), the receiver at 8,
// the selector at 12; nil leaves the result untouched, and pops its address.
asm(".text\n"
    ".globl MessageBridgeStret\n"
    ".type MessageBridgeStret, @function\n"
    "MessageBridgeStret:\n"
    "  cmpl $0, 8(%esp)\n"
    "  je 1f\n"
    VH_BRIDGE_CALL("36", "40")
    "1:\n"
    "  mov 4(%esp), %eax\n"
    "  ret $4\n"
    ".size MessageBridgeStret, .-MessageBridgeStret\n");
#endif

}  // namespace macos_imports
