// A DLL with what the arm64 DLLs' start-up (src/platform/windows-sdk/
// dll_start.cpp) must run: two globals initialised by code, in source order,
// and three with destructors, which must run at unload, last built first.
// StartOrder() gives what has run so far; the routine given to OnUnload gets
// it after the other destructors, from the one built first.

namespace {

using Callback = void (*)(const char *order);
char gOrder[8];
int gAt = 0;
Callback gOnUnload = nullptr;

void Note(char step) {
  if (gAt < 7) gOrder[gAt++] = step;
}

struct Reporter {
  ~Reporter() {
    if (gOnUnload) gOnUnload(gOrder);
  }
} gReporter;

int Initial(char step) {
  Note(step);
  return step;
}
int gFirst = Initial('a');
int gSecond = Initial('b');

struct Destroyed {
  char step;
  ~Destroyed() { Note(step); }
};
Destroyed gY{'y'};
Destroyed gX{'x'};

}  // namespace

extern "C" __declspec(dllexport) const char *StartOrder() { return gOrder; }
extern "C" __declspec(dllexport) void OnUnload(Callback callback) { gOnUnload = callback; }
