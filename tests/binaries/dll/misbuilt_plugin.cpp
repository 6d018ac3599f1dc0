// A DLL built the way a plugin must not be: REALPluginMain only under a
// decorated name, a second export, and the C++ runtime linked as a DLL.
// The DLL check must name each of these faults.
#include <sstream>

extern "C" __declspec(dllexport) void DecoratedMain(void *resolver) __asm__("REALPluginMain@4");
extern "C" void DecoratedMain(void *) {}

extern "C" __declspec(dllexport) int Extra(int n) {
  std::ostringstream out;
  out << n;
  return static_cast<int>(out.str().size());
}
