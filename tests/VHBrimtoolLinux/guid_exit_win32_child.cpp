// A Windows program that ends while four of its threads are making UUIDs
// with VHBrimtoolLinux.dll, for the exit test (guid_ethernet_win32_wine_test):
//   guid_exit_win32_child DLL exit|return
// loads the DLL, starts the threads, lets them run a moment, then calls
// ExitProcess ("exit") or returns from main ("return"). Windows ends the
// threads wherever they are, the engine's lock possibly held, before it
// detaches the DLL; the program must end all the same, with status 7.
#include <windows.h>

#include <cstring>

namespace {

using GenerateTimeFn = void (*)(unsigned char *);
GenerateTimeFn gGenerate = nullptr;
volatile LONG gMade = 0;

DWORD WINAPI MakeUuids(LPVOID) {
  for (;;) {
    unsigned char bytes[16];
    gGenerate(bytes);
    InterlockedIncrement(&gMade);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  HMODULE plugin = LoadLibraryA(argv[1]);
  if (!plugin) return 3;
  gGenerate = reinterpret_cast<GenerateTimeFn>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(plugin, "uuid_generate_time")));
  if (!gGenerate) return 4;
  for (int i = 0; i < 4; ++i) {
    if (!CreateThread(nullptr, 0, &MakeUuids, nullptr, 0, nullptr)) return 5;
  }
  // Until every thread is busy in the engine.
  while (gMade < 10000) Sleep(1);
  if (std::strcmp(argv[2], "exit") == 0) ExitProcess(7);
  return 7;
}
