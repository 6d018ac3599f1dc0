// A DLL built the way a plugin must not be: REALPluginMain only under a
// decorated name, a second export, the C++ runtime linked as a DLL, MinGW's
// C runtime start-up (its onexit table, run at DLL_PROCESS_DETACH, and its
// TLS callbacks), and an aligned 32-byte vector move on the stack. The DLL
// check must name each of these faults.
#include <sstream>

// An aligned move of a 32-byte vector from the stack, as an older GCC
// emitted for an AVX register kept across a call. (Never run: the DLL is
// only read.)
__attribute__((target("avx2"), noinline)) static int Stacked(int n) {
  __asm__ volatile("vmovdqa 32(%%rsp), %%ymm0" ::: "xmm0", "memory");
  return n;
}

extern "C" __declspec(dllexport) void DecoratedMain(void *resolver) __asm__("REALPluginMain@4");
extern "C" void DecoratedMain(void *) {}

extern "C" __declspec(dllexport) int Extra(int n) {
  std::ostringstream out;
  out << n;
  return static_cast<int>(out.str().size()) + Stacked(n);
}
