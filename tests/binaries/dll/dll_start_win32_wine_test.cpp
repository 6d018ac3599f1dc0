// The start-up of the x86 and x86-64 DLLs (src/platform/windows-sdk/
// dll_start.cpp, linked by GNU ld without MinGW's C runtime), under Wine:
// dll_start_fixture.dll, linked as the plugins are, runs its static
// constructors on load in order and its destructors on FreeLibrary, last
// built first; at process exit it runs nothing.
#include <windows.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

using Callback = void (*)(const char *order);
using StartOrderFn = const char *(*)();
using OnUnloadFn = void (*)(Callback callback);

char gUnloadOrder[8];
void RecordUnload(const char *order) { std::strncpy(gUnloadOrder, order, sizeof gUnloadOrder - 1); }

template <typename Fn>
Fn Export(HMODULE module, const char *name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(GetProcAddress(module, name)));
}

TEST(DllStart, ConstructorsRunOnLoadInOrderDestructorsOnUnloadLastBuiltFirst) {
  HMODULE fixture = LoadLibraryA(VH_DLL_START_FIXTURE);
  ASSERT_NE(fixture, nullptr) << VH_DLL_START_FIXTURE << ": error " << GetLastError();
  const auto order = Export<StartOrderFn>(fixture, "StartOrder");
  const auto onUnload = Export<OnUnloadFn>(fixture, "OnUnload");
  ASSERT_NE(order, nullptr);
  ASSERT_NE(onUnload, nullptr);
  EXPECT_STREQ(order(), "ab");
  onUnload(&RecordUnload);
  ASSERT_TRUE(FreeLibrary(fixture));
  EXPECT_STREQ(gUnloadOrder, "abxy");
}

// The child's status: 7 when nothing of the DLL ran at its end, 9 when the
// fixture's destructors did.
DWORD ChildStatus(const char *how) {
  std::string command = std::string("\"") + VH_DLL_START_CHILD + "\" \"" + VH_DLL_START_FIXTURE +
                        "\" " + how;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << command << ": error " << GetLastError();
    return 0;
  }
  DWORD status = 0;
  if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    ADD_FAILURE() << command << ": did not end";
  }
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

TEST(DllStart, NothingRunsAtProcessExitTheDestructorsRunOnUnload) {
  EXPECT_EQ(ChildStatus("exit"), 7u) << "the DLL's destructors ran at process exit";
  EXPECT_EQ(ChildStatus("unload"), 9u) << "the DLL's destructors did not run on FreeLibrary";
}

}  // namespace
