// The UUID engine's lock and random source (uuid.cpp), from which it draws
// its nodes and clock sequences. Callers of the ...Locked routines hold the
// lock.
#pragma once

namespace vh {
namespace uuid_engine {

// The engine's one lock (uuid_platform::Lock), not recursive.
void Lock();
void Unlock();

// The random source's handle (-1 when none could be opened), opening it and
// seeding rand() on first use in a process; every call also stirs rand().
// The source is the kernel's random device on POSIX systems, the system's
// preferred generator on Windows (see uuid_platform.h).
int RandomSourceLocked();
// Fills n bytes from the random source (when there is one), then XORs every
// byte with rand(). n <= 0 writes nothing.
void RandomFillLocked(void *buffer, int n);
// n (1 to 4096) bytes of the batch the version-7 and version-4 UUIDs draw
// from, refilled from the system's generator when fewer are left; each byte
// is given out once.
const unsigned char *TakeRandomLocked(int n);

}  // namespace uuid_engine
}  // namespace vh
