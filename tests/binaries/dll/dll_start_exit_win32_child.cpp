// A Windows program for the start-up test (dll_start_win32_wine_test):
//   dll_start_exit_win32_child FIXTURE exit|unload
// loads dll_start_fixture.dll and gives it a routine that ends the program
// with status 9, which the fixture's destructors call; then ends by
// ExitProcess(7) ("exit"), or unloads the DLL first ("unload"). Status 7:
// nothing of the DLL ran at process exit; 9: its destructors ran.
#include <windows.h>

#include <cstring>

namespace {

using Callback = void (*)(const char *order);
using OnUnloadFn = void (*)(Callback callback);

void EndWithNine(const char *) { TerminateProcess(GetCurrentProcess(), 9); }

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  HMODULE fixture = LoadLibraryA(argv[1]);
  if (!fixture) return 3;
  auto onUnload = reinterpret_cast<OnUnloadFn>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(fixture, "OnUnload")));
  if (!onUnload) return 4;
  onUnload(&EndWithNine);
  if (std::strcmp(argv[2], "unload") == 0) FreeLibrary(fixture);
  ExitProcess(7);
}
