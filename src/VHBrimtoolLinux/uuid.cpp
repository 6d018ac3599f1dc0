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

// Per-process state, guarded by the engine's lock. -2: the random source
// has not been opened yet (or the library is being unloaded); -1: none could
// be opened, and none will be tried again.
int gRandomFd = -2;
// Whether rand() was seeded in this process: 0 at load and in the child of a
// fork() (set there by the fork handler, whatever the child's process id),
// which also starts the node, clock sequence and readings afresh. Nothing is
// asked of the system per UUID to tell a child from its parent.
int gSeeded = 0;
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

// The last version-7 value's 60 bits of time: Unix milliseconds (48 bits)
// above 12 bits of the millisecond's fraction, in 1/4096 ms. Every new one is
// above the last, whatever the clock does.
uint64_t gLastV7Time = 0;

// Random bytes for the version-7 and version-4 UUIDs, drawn from the
// system's generator a batch at a time, so that a UUID costs no system call;
// each byte serves once. All used (kBatchBytes) at load and in a forked
// child, which never gives out its parent's bytes.
constexpr int kBatchBytes = 4096;
unsigned char gBatch[kBatchBytes];
int gBatchUsed = kBatchBytes;

// One lock for all of the above: preemptive threads of the host may make
// GUIDs at the same time. The platform's plain lock (a POSIX mutex, a Windows
// SRW lock): the library needs nothing of the C++ runtime. It is held for a
// few instructions at a time, never across a wait for the clock (a
// version-1 UUID whose microsecond's slots are used waits without it), so
// no thread waits long for it while others take it again and again. Fork
// handlers hold it across fork(), so a child never inherits it locked.
}  // namespace

void Lock() { uuid_platform::Lock(); }
void Unlock() { uuid_platform::Unlock(); }

namespace {

class StateLock {
 public:
  StateLock() { Lock(); }
  ~StateLock() { Unlock(); }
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
  // Seeded once per process: a forked child seeds again with its own process
  // id, so that its rand() sequence is not its parent's.
  if (gRandomFd == -2 || !gSeeded) {
    const Reading seedTime = ReadClock();
    // The source stays open until the library is unloaded.
    if (gRandomFd == -2) gRandomFd = uuid_platform::OpenRandom();
    srand(static_cast<uint32_t>(seedTime.seconds) ^ static_cast<uint32_t>(seedTime.microseconds) ^
          uuid_platform::UserSeed() ^ (uuid_platform::ProcessId() << 16));
    gSeeded = 1;
  }
  const Reading now = ReadClock();
  const uint32_t stir =
      (static_cast<uint32_t>(now.seconds) ^ static_cast<uint32_t>(now.microseconds)) & 0x1F;
  for (uint32_t i = 0; i < stir; ++i) (void)rand();
  return gRandomFd;
}

namespace {

// Reads the random source into bytes[0..n) until n bytes have come or the
// source failed kReadFailuresAllowed times in a row; the number read.
int ReadSourceLocked(int fd, unsigned char *bytes, int n) {
  int have = 0;
  if (fd < 0) return 0;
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
  return have;
}

void XorRand(unsigned char *bytes, int n) {
  for (int i = 0; i < n; ++i) {
    bytes[i] = static_cast<unsigned char>(bytes[i] ^ ((rand() >> 7) & 0xFF));
  }
}

}  // namespace

void RandomFillLocked(void *buffer, int n) {
  const int fd = RandomSourceLocked();
  if (n <= 0) return;
  auto *bytes = static_cast<unsigned char *>(buffer);
  (void)ReadSourceLocked(fd, bytes, n);
  XorRand(bytes, n);
}

const unsigned char *TakeRandomLocked(int n) {
  if (n > kBatchBytes - gBatchUsed) {
    // The system's generator without a descriptor where there is one, else
    // the random source; bytes neither could give (no source at all, a
    // source that stopped giving) are mixed with rand(), as the node's are.
    int have = uuid_platform::SystemRandom(gBatch, kBatchBytes);
    if (have < kBatchBytes) {
      have += ReadSourceLocked(RandomSourceLocked(), gBatch + have, kBatchBytes - have);
    }
    if (have < kBatchBytes) XorRand(gBatch + have, kBatchBytes - have);
    gBatchUsed = 0;
  }
  const unsigned char *taken = gBatch + gBatchUsed;
  gBatchUsed += n;
  return taken;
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

// A forked child, which inherited its parent's node, clock sequence, last
// reading and random bytes: start afresh, as a new process would, so parent
// and child never make the same UUID. The last version-7 time is kept: the
// child's values go on rising from it, with random bits of its own.
void StartAfreshInChild() {
  gSeeded = 0;
  gNodeReady = 0;
  memset(gNode, 0, sizeof gNode);
  gClockSeq = 0;
  gLastSeconds = 0;
  gLastMicroseconds = 0;
  gAdjustment = 0;
  gSequenceSteps = 0;
  gBatchUsed = kBatchBytes;  // the parent's bytes are never given out here
}

// Takes `now` for the next UUID: its slot in gAdjustment and the clock
// sequence it takes in gClockSeq. Under one node and clock sequence the
// timestamps only ever rise: any reading that could repeat one (a clock set
// back, a clock standing still) takes the next clock sequence. False, with
// nothing changed, when `now` is the last UUID's reading and its ten 100-ns
// slots are used (slot 10 would be slot 0 of the next microsecond) while the
// caller has not yet waited its bounded number of readings for the clock to
// move on (`waited`): the caller then waits, without the lock, and asks again.
bool TakeReading(const Reading &now, bool waited) {
  if (gLastSeconds == 0 && gLastMicroseconds == 0) {
    DrawClockSequence();
    gLastSeconds = now.seconds - 1;
    gLastMicroseconds = now.microseconds;
  }
  if (Earlier(now, gLastSeconds, gLastMicroseconds)) {
    // The clock went back: a new clock sequence keeps the UUIDs apart.
    NextClockSequence();
    gAdjustment = 0;
  } else if (now.seconds != gLastSeconds || now.microseconds != gLastMicroseconds) {
    gAdjustment = 0;
  } else if (gAdjustment < kSlotsPerMicrosecond - 1) {
    // Same microsecond as the last UUID: its next 100-ns slot.
    ++gAdjustment;
  } else if (waited) {
    // The clock stands still: slot 0 of the same reading again, under the
    // next clock sequence.
    NextClockSequence();
    gAdjustment = 0;
  } else {
    return false;
  }
  gLastSeconds = now.seconds;
  gLastMicroseconds = now.microseconds;
  return true;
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
void BeforeFork() { Lock(); }
void AfterForkInParent() { Unlock(); }
void AfterForkInChild() {
  StartAfreshInChild();
  Unlock();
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
    Unlock();
  }
  LoadAndUnload(const LoadAndUnload &) = delete;
  LoadAndUnload &operator=(const LoadAndUnload &) = delete;
} gLoadAndUnload;

}  // namespace

void GenerateTime(unsigned char *out) {
  Reading now{};
  bool first = true;
  int stillReadings = 0;
  for (;;) {
    Reading used{};
    {
      const StateLock lock;
      if (!gNodeReady) DrawNode();
      // The reading that ended a wait was made without the lock: one that
      // other threads' UUIDs have passed meanwhile is read anew, so that
      // only a clock that really went back takes a new clock sequence.
      if (first || Earlier(now, gLastSeconds, gLastMicroseconds)) now = ReadClock();
      if (TakeReading(now, stillReadings >= kStillClockReadings)) {
        PackTime(now, out);
        return;
      }
      used = now;
    }
    // The slots of `used` are taken: wait for the clock to move on, a
    // bounded number of readings in all, without the lock, so that other
    // threads go on meanwhile. The reading that ends the wait is the next
    // one offered.
    first = false;
    do {
      now = ReadClock();
    } while (now.seconds == used.seconds && now.microseconds == used.microseconds &&
             ++stillReadings < kStillClockReadings);
  }
}

namespace {

constexpr uint64_t kV7MillisecondMask = (uint64_t{1} << 48) - 1;

// A reading's 60 bits of version-7 time (0 before 1970).
uint64_t V7TimeOf(const Reading &now) {
  if (now.seconds < 0) return 0;
  const uint64_t milliseconds =
      static_cast<uint64_t>(now.seconds) * 1000 + static_cast<uint64_t>(now.microseconds / 1000);
  // In 32 bits: no 64-bit division helper on 32-bit processors.
  const uint32_t fraction = static_cast<uint32_t>(now.microseconds % 1000) * 4096 / 1000;
  return (milliseconds & kV7MillisecondMask) << 12 | fraction;
}

}  // namespace

void GenerateUnixTime(unsigned char *out) {
  // The clock is read before the lock is taken: the value only has to rise
  // above the last one, which is looked at under the lock.
  uint64_t time = V7TimeOf(ReadClock());
  {
    const StateLock lock;
    if (time <= gLastV7Time) time = gLastV7Time + 1;
    gLastV7Time = time;
    memcpy(out + 8, TakeRandomLocked(8), 8);
  }
  const uint64_t milliseconds = time >> 12;
  for (int i = 0; i < 6; ++i) out[i] = static_cast<unsigned char>(milliseconds >> (40 - 8 * i));
  out[6] = static_cast<unsigned char>(0x70 | ((time >> 8) & 0x0F));
  out[7] = static_cast<unsigned char>(time);
  out[8] = static_cast<unsigned char>((out[8] & 0x3F) | 0x80);
}

void GenerateRandom(unsigned char *out) {
  {
    const StateLock lock;
    memcpy(out, TakeRandomLocked(16), 16);
  }
  out[6] = static_cast<unsigned char>((out[6] & 0x0F) | 0x40);
  out[8] = static_cast<unsigned char>((out[8] & 0x3F) | 0x80);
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
