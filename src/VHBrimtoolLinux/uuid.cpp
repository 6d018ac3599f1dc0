#include "uuid.h"

#include <stdlib.h>
#include <string.h>

#include "uuid_platform.h"
#include "uuid_random.h"

namespace vh {
namespace uuid_engine {
namespace {

using uuid_platform::Reading;
using uuid_platform::ReadClock;

// Per-process state, guarded by the platform's lock. -2: the random source
// has not been opened yet (or the library is being unloaded); -1: none could
// be opened, and none will be tried again.
int gRandomFd = -2;
// The process rand() was seeded in and the node and clock sequence were drawn
// in; 0 before either, and in the child of a fork() (set there by the fork
// handler, whatever the child's process id). A process id that differs from
// the one recorded (a child made without the handlers) also starts afresh.
uint32_t gSeededPid = 0;
uint32_t gStatePid = 0;
int gNodeReady = 0;
uint8_t gNode[6] = {0, 0, 0, 0, 0, 0};
// The clock reading the last UUID was made from; (0, 0) until the first one.
int64_t gLastSeconds = 0;
int32_t gLastMicroseconds = 0;
uint16_t gClockSeq = 0;  // 13 bits
// Clock sequences taken with the current node after its first one. When the
// next one would bring back the node's first value, a new node is drawn
// instead: no pair of node and clock sequence ever serves twice.
int gSequenceSteps = 0;
// 100-ns slots already used on the reading in gLast*: 0 to 9.
int gAdjustment = 0;

// One lock for all of the above: preemptive threads of the host may make
// GUIDs at the same time. Held for a whole UUID, the short wait for the clock
// included, so the slots of one microsecond are handed out one at a time.
// The platform's plain lock (a POSIX mutex, a Windows SRW lock): the library
// needs nothing of the C++ runtime. Fork handlers hold it across fork(), so a
// child never inherits it locked.
class StateLock {
 public:
  StateLock() { uuid_platform::Lock(); }
  ~StateLock() { uuid_platform::Unlock(); }
  StateLock(const StateLock &) = delete;
  StateLock &operator=(const StateLock &) = delete;
};

constexpr int kSequenceValues = 0x2000;  // 13 bits
// Readings of a clock that stays on the microsecond whose ten slots are all
// used, before the engine stops waiting for it and takes a new clock
// sequence on the same reading. A working clock moves on within a few
// readings; the bound keeps a clock that stands still from holding the lock
// (and every other thread) for more than a few microseconds.
constexpr int kStillClockReadings = 500;
constexpr int kReadFailuresAllowed = 18;
constexpr char kHexDigits[] = "0123456789abcdef";

bool Earlier(const Reading &a, int64_t seconds, int32_t microseconds) {
  return a.seconds < seconds || (a.seconds == seconds && a.microseconds < microseconds);
}

// Writes `digits` lower-case hex digits of value, most significant first.
char *PutHex(char *out, uint32_t value, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = kHexDigits[value & 0xF];
    value >>= 4;
  }
  return out + digits;
}

}  // namespace

int RandomSourceLocked() {
  const uint32_t pid = uuid_platform::ProcessId();
  // Seeded once per process: a forked child seeds again with its own process
  // id, so that its rand() sequence is not its parent's.
  if (gRandomFd == -2 || gSeededPid != pid) {
    const Reading seedTime = ReadClock();
    // The source stays open until the library is unloaded.
    if (gRandomFd == -2) gRandomFd = uuid_platform::OpenRandom();
    srand(static_cast<uint32_t>(seedTime.seconds) ^ static_cast<uint32_t>(seedTime.microseconds) ^
          uuid_platform::UserSeed() ^ (pid << 16));
    gSeededPid = pid;
  }
  const Reading now = ReadClock();
  const uint32_t stir =
      (static_cast<uint32_t>(now.seconds) ^ static_cast<uint32_t>(now.microseconds)) & 0x1F;
  for (uint32_t i = 0; i < stir; ++i) (void)rand();
  return gRandomFd;
}

void RandomFillLocked(void *buffer, int n) {
  const int fd = RandomSourceLocked();
  if (n <= 0) return;
  auto *bytes = static_cast<unsigned char *>(buffer);
  if (fd >= 0) {
    int have = 0;
    int failures = 0;
    while (have < n) {
      const long got = uuid_platform::ReadRandom(fd, bytes + have, n - have);
      if (got <= 0) {
        if (++failures >= kReadFailuresAllowed) break;
        continue;
      }
      have += static_cast<int>(got);
      failures = 0;
    }
  }
  for (int i = 0; i < n; ++i) {
    bytes[i] = static_cast<unsigned char>(bytes[i] ^ ((rand() >> 7) & 0xFF));
  }
}

namespace {

// The node and the clock sequence drawn anew (the node's multicast bit set:
// never a network card's address). A new node always differs from the one
// it replaces.
void DrawNode() {
  uint8_t previous[sizeof gNode];
  memcpy(previous, gNode, sizeof gNode);
  do {
    RandomFillLocked(gNode, sizeof gNode);
    gNode[0] |= 0x01;
  } while (gNodeReady && memcmp(previous, gNode, sizeof gNode) == 0);
  gNodeReady = 1;
  gSequenceSteps = 0;
}

void DrawClockSequence() {
  RandomFillLocked(&gClockSeq, sizeof gClockSeq);
  gClockSeq &= kSequenceValues - 1;
}

// The next clock sequence, for a reading that may already have served with
// the current one. Once all 8192 values have served with this node, a new
// node and a new sequence.
void NextClockSequence() {
  if (++gSequenceSteps < kSequenceValues) {
    gClockSeq = static_cast<uint16_t>((gClockSeq + 1) & (kSequenceValues - 1));
    return;
  }
  DrawNode();
  DrawClockSequence();
}

// The first UUID of this process, or of a forked child that inherited its
// parent's node, clock sequence and last reading: start afresh, as a new
// process would, so parent and child never make the same UUID.
void StartAfreshInNewProcess() {
  const uint32_t pid = uuid_platform::ProcessId();
  if (gStatePid == pid) return;
  gNodeReady = 0;
  memset(gNode, 0, sizeof gNode);
  gClockSeq = 0;
  gLastSeconds = 0;
  gLastMicroseconds = 0;
  gAdjustment = 0;
  gStatePid = pid;
}

// The reading the next UUID is made from, with its slot in gAdjustment and
// the clock sequence it takes in gClockSeq. Under one node and clock sequence
// the timestamps only ever rise: any reading that could repeat one (a clock
// set back, a clock standing still) takes the next clock sequence.
Reading NextReading() {
  Reading now{};
  int stillReadings = 0;
  for (;;) {
    now = ReadClock();
    if (gLastSeconds == 0 && gLastMicroseconds == 0) {
      DrawClockSequence();
      gLastSeconds = now.seconds - 1;
      gLastMicroseconds = now.microseconds;
    }
    if (Earlier(now, gLastSeconds, gLastMicroseconds)) {
      // The clock went back: a new clock sequence keeps the UUIDs apart.
      NextClockSequence();
      gAdjustment = 0;
      gLastSeconds = now.seconds;
      gLastMicroseconds = now.microseconds;
      break;
    }
    if (now.seconds != gLastSeconds || now.microseconds != gLastMicroseconds) {
      gAdjustment = 0;
      gLastSeconds = now.seconds;
      gLastMicroseconds = now.microseconds;
      break;
    }
    // Same microsecond as the last UUID: take its next 100-ns slot. Slot 10
    // would be slot 0 of the next microsecond, so with all ten used, wait for
    // the clock to move on, a bounded number of readings.
    if (gAdjustment < kSlotsPerMicrosecond - 1) {
      ++gAdjustment;
      break;
    }
    if (++stillReadings >= kStillClockReadings) {
      // The clock stands still: slot 0 of the same reading again, under the
      // next clock sequence.
      NextClockSequence();
      gAdjustment = 0;
      break;
    }
  }
  return now;
}

// The version-1 UUID of a reading, its slot (gAdjustment), the clock sequence
// and the node, packed into out[0..15].
void PackTime(const Reading &now, unsigned char *out) {
  const int32_t within = now.microseconds * 10 + gAdjustment;
  const uint64_t timestamp = static_cast<uint64_t>(now.seconds * 10000000 +
                                                   static_cast<int64_t>(kGregorianToUnix) +
                                                   static_cast<int64_t>(within));
  uuid record{};
  record.time_low = static_cast<uint32_t>(timestamp);
  record.time_mid = static_cast<uint16_t>(timestamp >> 32);
  record.time_hi_and_version = static_cast<uint16_t>((timestamp >> 48) | 0x1000);
  record.clock_seq = static_cast<uint16_t>(gClockSeq | 0x8000);
  memcpy(record.node, gNode, sizeof gNode);
  Pack(record, out);
}

// fork(): the forking thread holds the lock across it, so the state is whole
// on both sides and the child does not inherit a lock some other thread of
// its parent held. The child (its only thread owns the lock) starts afresh.
void BeforeFork() { uuid_platform::Lock(); }
void AfterForkInParent() { uuid_platform::Unlock(); }
void AfterForkInChild() {
  gStatePid = 0;
  gSeededPid = 0;
  uuid_platform::Unlock();
}

// At load: the fork handlers. At unload: the random source given back. The
// unload may also be the end of the process, while other threads are still
// inside the engine (or, on Windows, after the system ended them while they
// held the lock): it never waits for the lock, and when the lock is taken the
// source is left to the system, which closes it with the process.
struct LoadAndUnload {
  LoadAndUnload() {
    uuid_platform::InstallForkHandlers(&BeforeFork, &AfterForkInParent, &AfterForkInChild);
  }
  ~LoadAndUnload() {
    if (!uuid_platform::kRandomSourceHeld) return;
    if (!uuid_platform::TryLock()) return;
    if (gRandomFd >= 0) uuid_platform::CloseRandom(gRandomFd);
    gRandomFd = -2;
    uuid_platform::Unlock();
  }
  LoadAndUnload(const LoadAndUnload &) = delete;
  LoadAndUnload &operator=(const LoadAndUnload &) = delete;
} gLoadAndUnload;

}  // namespace

void GenerateTime(unsigned char *out) {
  const StateLock lock;
  StartAfreshInNewProcess();
  if (!gNodeReady) DrawNode();
  PackTime(NextReading(), out);
}

void Pack(const uuid &record, unsigned char *out) {
  out[0] = static_cast<unsigned char>(record.time_low >> 24);
  out[1] = static_cast<unsigned char>(record.time_low >> 16);
  out[2] = static_cast<unsigned char>(record.time_low >> 8);
  out[3] = static_cast<unsigned char>(record.time_low);
  out[4] = static_cast<unsigned char>(record.time_mid >> 8);
  out[5] = static_cast<unsigned char>(record.time_mid);
  out[6] = static_cast<unsigned char>(record.time_hi_and_version >> 8);
  out[7] = static_cast<unsigned char>(record.time_hi_and_version);
  out[8] = static_cast<unsigned char>(record.clock_seq >> 8);
  out[9] = static_cast<unsigned char>(record.clock_seq);
  memcpy(out + 10, record.node, sizeof record.node);
}

void Unpack(const unsigned char *packed, uuid &record) {
  record.time_low = static_cast<uint32_t>(packed[0]) << 24 | static_cast<uint32_t>(packed[1]) << 16 |
                    static_cast<uint32_t>(packed[2]) << 8 | packed[3];
  record.time_mid = static_cast<uint16_t>(packed[4] << 8 | packed[5]);
  record.time_hi_and_version = static_cast<uint16_t>(packed[6] << 8 | packed[7]);
  record.clock_seq = static_cast<uint16_t>(packed[8] << 8 | packed[9]);
  memcpy(record.node, packed + 10, sizeof record.node);
}

void Unparse(const unsigned char *packed, char *out) {
  uuid record{};
  Unpack(packed, record);
  // 8-4-4-4-12: the same text as "%08x-%04x-%04x-%02x%02x-%02x..." gives,
  // without a general-purpose formatter on the hot path.
  char *at = PutHex(out, record.time_low, 8);
  *at++ = '-';
  at = PutHex(at, record.time_mid, 4);
  *at++ = '-';
  at = PutHex(at, record.time_hi_and_version, 4);
  *at++ = '-';
  at = PutHex(at, record.clock_seq, 4);
  *at++ = '-';
  for (uint8_t byte : record.node) at = PutHex(at, byte, 2);
  *at = '\0';
}

}  // namespace uuid_engine
}  // namespace vh

void uuid_generate_time(unsigned char *out) { vh::uuid_engine::GenerateTime(out); }
void uuid_unparse(const unsigned char *uu, char *out) { vh::uuid_engine::Unparse(uu, out); }
void uuid_pack(const uuid *record, unsigned char *out) { vh::uuid_engine::Pack(*record, out); }
void uuid_unpack(const unsigned char *in, uuid *record) { vh::uuid_engine::Unpack(in, *record); }
