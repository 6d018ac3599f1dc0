// A Windows program that ends while its threads are making UUIDs with
// VHBrimtoolLinux.dll, for the exit test (guid_ethernet_win32_wine_test):
//   guid_exit_win32_child DLL exit|return THREADS uuid|guid
// loads the DLL, starts THREADS threads, each calling uuid_generate_time
// ("uuid") or, as an application does, GenerateGUID through the stand-in
// host, which makes and frees a string for each ("guid"), lets them run a
// moment, then calls ExitProcess ("exit") or returns from main ("return").
// Windows ends the threads wherever they are, the engine's lock or the
// heap's possibly held, before it detaches the DLL; the program must end
// all the same, with status 7.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "plugin_loader.h"
#include "standin_host.h"

namespace {

using GenerateTimeFn = void (*)(unsigned char *);
using GenerateGUIDFn = REALstring (*)(int32_t);
GenerateTimeFn gGenerate = nullptr;
GenerateGUIDFn gGenerateGUID = nullptr;
volatile LONG gMade = 0;

DWORD WINAPI MakeUuids(LPVOID) {
  for (;;) {
    unsigned char bytes[16];
    gGenerate(bytes);
    InterlockedIncrement(&gMade);
  }
}

DWORD WINAPI MakeGUIDs(LPVOID) {
  for (unsigned n = 0;; ++n) {
    REALstring text = gGenerateGUID(1);
    // What an application does with the text: copies of it on the heap.
    const std::string bytes = standin::Host::Get().Bytes(text);
    standin::Host::Get().Release(text);
    char *copy = static_cast<char *>(std::malloc(bytes.size() + n % 200));
    if (copy) std::memcpy(copy, bytes.data(), bytes.size());
    std::free(copy);
    InterlockedIncrement(&gMade);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 5) return 2;
  const int threads = std::atoi(argv[3]);
  const bool guids = std::strcmp(argv[4], "guid") == 0;
  if (threads < 1) return 2;
  LPTHREAD_START_ROUTINE routine = &MakeUuids;
  if (guids) {
    // Kept to the end: the process ends with the library loaded.
    auto *plugin = new standin::PluginLibrary(argv[1]);
    if (!plugin->Loaded() || !plugin->Main()) return 3;
    standin::Host::Get().SetLogging(false);
    gGenerateGUID = standin::Host::Get().FunctionAs<GenerateGUIDFn>(
        "VornhaldGUIDUtilities", "GenerateGUID(formated as Boolean) as String");
    if (!gGenerateGUID) return 4;
    routine = &MakeGUIDs;
  } else {
    HMODULE plugin = LoadLibraryA(argv[1]);
    if (!plugin) return 3;
    gGenerate = reinterpret_cast<GenerateTimeFn>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(plugin, "uuid_generate_time")));
    if (!gGenerate) return 4;
  }
  for (int i = 0; i < threads; ++i) {
    if (!CreateThread(nullptr, 0, routine, nullptr, 0, nullptr)) return 5;
  }
  // Until every thread is busy in the engine.
  while (gMade < 100 * threads) Sleep(1);
  if (std::strcmp(argv[2], "exit") == 0) ExitProcess(7);
  return 7;
}
