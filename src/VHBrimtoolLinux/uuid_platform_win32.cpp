// The UUID engine's system on Windows: the system time, the system's
// preferred random number generator (BCryptGenRandom, bcrypt.dll),
// an SRW lock (KERNEL32; no pthreads library) and the process id.
//
// The clock is GetSystemTimePreciseAsFileTime where the system has it
// (Windows 8 and later, found at run time), else GetSystemTimeAsFileTime,
// which moves once a timer tick: with that clock a reading lasts a whole tick,
// so the engine makes at most ten UUIDs a tick and waits for the next one.
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include "shared_address.h"
#include "uuid_platform_win32.h"

namespace vh {
namespace uuid_platform {
namespace {

// 100-ns intervals from 1601-01-01 to 1970-01-01, both 00:00:00 UTC.
constexpr int64_t kFileTimeToUnix = 116444736000000000LL;

SRWLOCK gLock = SRWLOCK_INIT;

using ReadSystemTime = void(WINAPI *)(LPFILETIME);

// The clock function, found on first use; every thread that finds it unset
// looks it up and stores the same answer.
SharedAddress<ReadSystemTime> gReadSystemTime;

ReadSystemTime SystemTimeFunction() {
  ReadSystemTime read = gReadSystemTime.Load();
  if (read) return read;
  read = &GetSystemTimeAsFileTime;
  if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    if (FARPROC precise = GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime")) {
      read = reinterpret_cast<ReadSystemTime>(reinterpret_cast<void (*)(void)>(precise));
    }
  }
  gReadSystemTime.Store(read);
  return read;
}

}  // namespace

Reading ReadingFromFileTime(uint64_t intervals) {
  const int64_t sinceUnix = static_cast<int64_t>(intervals) - kFileTimeToUnix;
  int64_t seconds = sinceUnix / 10000000;
  int64_t rest = sinceUnix % 10000000;
  if (rest < 0) {
    seconds -= 1;
    rest += 10000000;
  }
  return {seconds, static_cast<int32_t>(rest / 10)};
}

Reading ReadClock() {
  FILETIME now{};
  SystemTimeFunction()(&now);
  return ReadingFromFileTime(static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime);
}

bool PreciseClock() { return SystemTimeFunction() != &GetSystemTimeAsFileTime; }

void Lock() { AcquireSRWLockExclusive(&gLock); }
void Unlock() { ReleaseSRWLockExclusive(&gLock); }
bool TryLock() { return TryAcquireSRWLockExclusive(&gLock) != 0; }

// No fork() on Windows.
void InstallForkHandlers(void (*)(), void (*)(), void (*)()) {}

uint32_t ProcessId() { return static_cast<uint32_t>(GetCurrentProcessId()); }
uint32_t UserSeed() { return 0; }

// The system's preferred generator needs no opening: its handle is 0, and
// nothing is given back at unload (so nothing of the engine runs when the
// DLL is detached, at the end of the process or otherwise).
int OpenRandom() { return 0; }

long ReadRandom(int, unsigned char *buffer, int n) {
  const NTSTATUS status = BCryptGenRandom(nullptr, buffer, static_cast<ULONG>(n),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  return status >= 0 ? n : -1;
}

void CloseRandom(int) {}

// BCryptGenRandom needs no descriptor: the engine reads it as its source.
int SystemRandom(unsigned char *, int) { return 0; }

const bool kRandomSourceHeld = false;

}  // namespace uuid_platform
}  // namespace vh
