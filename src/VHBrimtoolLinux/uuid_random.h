// The UUID engine's random source (uuid.cpp), from which it draws its nodes
// and clock sequences. Callers hold the engine's lock (uuid_platform::Lock).
#pragma once

namespace vh {
namespace uuid_engine {

// The random source's handle (-1 when none could be opened), opening it and
// seeding rand() on first use in a process; every call also stirs rand().
// The source is the kernel's random device on POSIX systems, the system's
// preferred generator on Windows (see uuid_platform.h).
int RandomSourceLocked();
// Fills n bytes from the random source (when there is one), then XORs every
// byte with rand(). n <= 0 writes nothing.
void RandomFillLocked(void *buffer, int n);

}  // namespace uuid_engine
}  // namespace vh
