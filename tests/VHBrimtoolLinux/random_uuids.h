// The UUID engine's random source and fill, for tests that link the engine
// directly (vh_uuid), taken under the engine's lock as the engine takes them
// for its nodes; and a UUID that is random while a source is open.
#pragma once

#include "uuid.h"
#include "uuid_platform.h"
#include "uuid_random.h"

namespace vhtest {

class EngineLock {
 public:
  EngineLock() { vh::uuid_engine::Lock(); }
  ~EngineLock() { vh::uuid_engine::Unlock(); }
  EngineLock(const EngineLock &) = delete;
  EngineLock &operator=(const EngineLock &) = delete;
};

inline int RandomSource() {
  const EngineLock lock;
  return vh::uuid_engine::RandomSourceLocked();
}

inline void RandomFill(void *buffer, int n) {
  const EngineLock lock;
  vh::uuid_engine::RandomFillLocked(buffer, n);
}

// A random UUID (the engine's version 4) while a random source is open, else
// a time-based one.
inline void Generate(unsigned char *out) {
  if (RandomSource() >= 0) {
    vh::uuid_engine::GenerateRandom(out);
  } else {
    vh::uuid_engine::GenerateTime(out);
  }
}

}  // namespace vhtest
