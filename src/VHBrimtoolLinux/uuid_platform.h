// What the UUID engine (uuid.cpp) asks of the system, one file an API:
// uuid_platform_posix.cpp (gettimeofday, the kernel's random devices, a
// POSIX mutex, fork handlers that keep the library loaded, getpid and
// getuid; Linux and macOS alike) with the generator without a descriptor in
// uuid_platform_linux.cpp (getrandom) or uuid_platform_bsd.cpp (macOS, none),
// and uuid_platform_win32.cpp (the system time, the system's preferred random
// number generator, an SRW lock).
// The engine's rules (slots, clock sequence, node, seeding, stirring, its
// batch of random bytes) stay in uuid.cpp, the same everywhere.
#pragma once

#include <stdint.h>

namespace vh {
namespace uuid_platform {

// The wall clock: seconds and microseconds since 1970-01-01 00:00:00 UTC.
struct Reading {
  int64_t seconds;
  int32_t microseconds;
};
Reading ReadClock();

// The engine's one lock; not recursive. TryLock takes it only when it is
// free, and says whether it did; it never waits. The engine holds it for a
// few instructions at a time, never across a wait for the clock.
void Lock();
void Unlock();
bool TryLock();

// Has fork() call `prepare` in the forking thread before the fork, `parent`
// in the parent after it and `child` in the child (the thread that forked,
// the child's only one). Called once per load, before any UUID is made. On
// systems without fork(), nothing.
void InstallForkHandlers(void (*prepare)(), void (*parent)(), void (*child)());

// The calling process's id, a share of rand()'s seed (asked once per
// process; a forked child is told by the fork handler, never by its id).
uint32_t ProcessId();
// The user's share of rand()'s seed: getuid() on POSIX; Windows has no such
// number, and gives 0.
uint32_t UserSeed();

// The random source: a handle of 0 or more, or -1 when none could be
// opened. Opened once per process by the engine; opening never waits.
int OpenRandom();
// Reads up to n bytes into buffer; the number of bytes read, 0 or less on a
// failure (a failure is simply tried again, as the engine's rules say).
long ReadRandom(int source, unsigned char *buffer, int n);
void CloseRandom(int source);

// Up to n bytes from the system's generator without a descriptor (Linux's
// getrandom, where the kernel has it); the number given, 0 where there is
// no such call (the engine then reads the random source above).
int SystemRandom(unsigned char *buffer, int n);

// Whether an open random source holds something of the system's (a
// descriptor) that the library gives back when its static destructors run.
extern const bool kRandomSourceHeld;

}  // namespace uuid_platform
}  // namespace vh
