/* The arm64 DLLs on an arm64 Windows (Wine's, under qemu): each plugin loads
   (its imports resolve, its start-up runs the static constructors) and
   exports REALPluginMain; VHBrimtoolLinux's exported UUID routines make
   time-based UUIDs (the clock, the SRW lock and BCryptGenRandom of the
   system) in the canonical form, version 1 and the RFC 4122 variant, each
   new and on one node; every DLL unloads; and the start-up those DLLs share
   runs a DLL's static constructors on load and its destructors on unload,
   last built first (dll_start_fixture.dll).
     arm64_load_test.exe    (in the directory of the DLLs)
   Prints one line per check, then "all checks passed" or "N checks failed"
   (Wine under qemu may report a killed process however the program ends, so
   that last line is the verdict); exits 1 when one fails. Built without a C
   runtime, as the DLLs are: kernel32 only. */
#include <windows.h>

typedef void (*GenerateTime)(unsigned char *out);
typedef void (*Unparse)(const unsigned char *uu, char *out);
typedef const char *(*StartOrder)(void);
typedef void (*OnUnload)(void (*callback)(const char *order));

static int gFailures = 0;

static void Say(const char *text) {
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)lstrlenA(text), &written, 0);
}

static void Check(int ok, const char *what, const char *detail) {
  Say(ok ? "ok   " : "FAIL ");
  Say(what);
  if (detail) {
    Say(": ");
    Say(detail);
  }
  Say("\r\n");
  if (!ok) ++gFailures;
}

/* xxxxxxxx-xxxx-1xxx-[89ab]xxx-xxxxxxxxxxxx, lower case. */
static int Canonical(const char *text) {
  for (int i = 0; i < 36; ++i) {
    char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return 0;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return 0;
    }
  }
  return text[36] == 0 && text[14] == '1' &&
         (text[19] == '8' || text[19] == '9' || text[19] == 'a' || text[19] == 'b');
}

static void CheckUuids(HMODULE module) {
  GenerateTime generate = (GenerateTime)(void (*)(void))GetProcAddress(module, "uuid_generate_time");
  Unparse unparse = (Unparse)(void (*)(void))GetProcAddress(module, "uuid_unparse");
  Check(generate && unparse, "VHBrimtoolLinux.dll exports uuid_generate_time and uuid_unparse", 0);
  if (!generate || !unparse) return;
  char texts[3][40];
  for (int i = 0; i < 3; ++i) {
    unsigned char uu[16];
    generate(uu);
    unparse(uu, texts[i]);
    Check(Canonical(texts[i]), "a canonical version 1 UUID", texts[i]);
  }
  Check(lstrcmpA(texts[0], texts[1]) != 0 && lstrcmpA(texts[1], texts[2]) != 0 &&
            lstrcmpA(texts[0], texts[2]) != 0,
        "each UUID new", 0);
  Check(lstrcmpA(texts[0] + 24, texts[1] + 24) == 0 && lstrcmpA(texts[1] + 24, texts[2] + 24) == 0,
        "one node for the process", texts[0] + 24);
}

static char gUnloadOrder[8];

static void RecordUnload(const char *order) { lstrcpynA(gUnloadOrder, order, sizeof gUnloadOrder); }

static void CheckStartUp(void) {
  HMODULE module = LoadLibraryA("dll_start_fixture.dll");
  Check(module != 0, "dll_start_fixture.dll", "loads");
  if (!module) return;
  StartOrder order = (StartOrder)(void (*)(void))GetProcAddress(module, "StartOrder");
  OnUnload onUnload = (OnUnload)(void (*)(void))GetProcAddress(module, "OnUnload");
  if (!order || !onUnload) {
    Check(0, "dll_start_fixture.dll", "exports StartOrder and OnUnload");
    return;
  }
  Check(lstrcmpA(order(), "ab") == 0, "static constructors run on load, in order (ab)", order());
  onUnload(RecordUnload);
  FreeLibrary(module);
  Check(lstrcmpA(gUnloadOrder, "abxy") == 0, "destructors run on unload, last built first (abxy)",
        gUnloadOrder);
}

void __cdecl mainCRTStartup(void) {
  CheckStartUp();
  static const char *const kPlugins[] = {"VHBrimtool3.dll", "VHBrimtool5.dll", "VHBrimtoolLinux.dll"};
  for (int i = 0; i < 3; ++i) {
    HMODULE module = LoadLibraryA(kPlugins[i]);
    Check(module != 0, kPlugins[i], "loads");
    if (!module) continue;
    Check(GetProcAddress(module, "REALPluginMain") != 0, kPlugins[i], "exports REALPluginMain");
    if (i == 2) CheckUuids(module);
    Check(FreeLibrary(module), kPlugins[i], "unloads");
  }
  if (gFailures == 0) {
    Say("all checks passed\r\n");
  } else {
    char count[12];
    int at = sizeof count - 1;
    count[at] = 0;
    for (int n = gFailures; n > 0 || at == (int)sizeof count - 1; n /= 10) count[--at] = (char)('0' + n % 10);
    Say(count + at);
    Say(" checks failed\r\n");
  }
  ExitProcess(gFailures ? 1 : 0);
}
