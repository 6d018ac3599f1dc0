/* An arm64 DLL built the way a plugin must not be: a second export, memcpy
   from Visual C++'s redistributable runtime (vcruntime140.dll, which
   Windows does not ship), a version resource of another version that names
   no plugin, and none of the plugin's declaration lines.
   check_dll_rejects_test.sh builds and links it. */
#include <string.h>

char gSource[64] = "no declaration";
size_t gCount = sizeof gSource;

__declspec(dllexport) void REALPluginMain(void *resolver) { memcpy(resolver, gSource, gCount); }
__declspec(dllexport) int Extra(void) { return 1; }

int __stdcall DllMainCRTStartup(void *module, unsigned long reason, void *reserved) {
  (void)module;
  (void)reason;
  (void)reserved;
  return 1;
}
