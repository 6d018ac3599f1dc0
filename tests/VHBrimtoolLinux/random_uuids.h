// Random UUIDs (version 4) over the UUID engine's random source, for tests
// that link the engine directly (vh_uuid): the source and its fill taken
// under the engine's lock, as the engine takes them for its nodes.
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

// Sixteen bytes of the fill with the version (4) and the variant (10) set.
inline void GenerateRandom(unsigned char *out) {
  unsigned char bytes[16] = {};
  RandomFill(bytes, sizeof bytes);
  uuid record{};
  vh::uuid_engine::Unpack(bytes, record);
  record.clock_seq = static_cast<uint16_t>((record.clock_seq & 0x3FFF) | 0x8000);
  record.time_hi_and_version = static_cast<uint16_t>((record.time_hi_and_version & 0x0FFF) | 0x4000);
  vh::uuid_engine::Pack(record, out);
}

// A random UUID while a random source is open, else a time-based one.
inline void Generate(unsigned char *out) {
  if (RandomSource() >= 0) {
    GenerateRandom(out);
  } else {
    vh::uuid_engine::GenerateTime(out);
  }
}

}  // namespace vhtest
