// The start-up of every plugin DLL, each linked without a C runtime: the
// entry point Windows calls when it loads and unloads the library, running
// the library's static constructors on load, and its exit routines (the
// destructors of its globals, registered through atexit) and static
// destructors on unload, last registered first, as a C runtime's DLL start-up
// does. The static constructors, the ".ctors" list the compiler emits, are
// framed by the linker (lld in MinGW mode for arm64, GNU ld for x86 and
// x86-64) as __CTOR_LIST__: a -1 marker, the routines, then a null.
#include <windows.h>

extern "C" {
using StartRoutine = void (*)(void);
extern StartRoutine __CTOR_LIST__[];
extern StartRoutine __DTOR_LIST__[];
int atexit(StartRoutine routine);
BOOL WINAPI DllMainCRTStartup(HINSTANCE, DWORD reason, LPVOID);
}

namespace {

// atexit is called by the static constructors this start-up runs, which
// Windows runs one library at a time: no lock. The plugins register one or
// two routines; a full table refuses further ones, as atexit may.
constexpr int kMaxExitRoutines = 32;
StartRoutine gExitRoutines[kMaxExitRoutines];
int gExitRoutineCount = 0;

void RunListBackwards(StartRoutine *list) {
  int count = 0;
  while (list[count + 1]) ++count;
  for (int i = count; i >= 1; --i) list[i]();
}

void RunListForwards(StartRoutine *list) {
  for (int i = 1; list[i]; ++i) list[i]();
}

}  // namespace

extern "C" int atexit(StartRoutine routine) {
  if (!routine || gExitRoutineCount == kMaxExitRoutines) return -1;
  gExitRoutines[gExitRoutineCount++] = routine;
  return 0;
}

// At process exit (DLL_PROCESS_DETACH with a non-null `reserved`) Windows
// has already ended the other threads wherever they stood, holding whatever
// they held: nothing of the library runs then, and the system takes back
// what it owned. Only an unload by FreeLibrary runs the exit routines.
extern "C" BOOL WINAPI DllMainCRTStartup(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    RunListBackwards(__CTOR_LIST__);
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    while (gExitRoutineCount > 0) gExitRoutines[--gExitRoutineCount]();
    RunListForwards(__DTOR_LIST__);
  }
  return TRUE;
}
