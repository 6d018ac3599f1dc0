// Time-based UUIDs (RFC 4122 version 1, variant 10) with a random node that
// carries the multicast bit, Unix-time UUIDs (RFC 9562 version 7) and random
// UUIDs (version 4), plus the routines that move a UUID between its record
// form, its 16-byte network form and its 36-character text.
//
// The engine keeps its state in per-process statics behind one lock, so any
// thread may call it at any time; no call holds the lock while it waits for
// the clock. A process made by fork() (at any moment, even while another
// thread of its parent is making a UUID) draws its own node, clock sequence
// and random bytes before its first UUID, whatever its process id: the fork
// handlers tell it, so a UUID costs no system call to find out.
// No UUID repeats within a process whatever the clock does: a clock that
// goes back, or stands still on one microsecond for longer than its ten
// 100-ns slots last, takes the next clock sequence; when every clock
// sequence has served with the current node, a new node is drawn.
//
// Four routines are exported from the plugin under their C names
// (uuid_generate_time, uuid_unparse, uuid_pack, uuid_unpack). Inside the
// library nothing calls those names: every internal call goes to the hidden
// definitions in vh::uuid_engine, so another library in the host process that
// exports the same names can never take over our calls.
#pragma once

#include <stdint.h>

extern "C" {

// The unpacked form of a UUID.
struct uuid {
  uint32_t time_low;
  uint16_t time_mid;
  uint16_t time_hi_and_version;
  uint16_t clock_seq;  // variant in the top bits; high byte is clock_seq_hi_and_reserved
  uint8_t node[6];
};

}  // extern "C"

namespace vh {
namespace uuid_engine {

// 100-ns intervals from 1582-10-15 00:00:00 UTC to 1970-01-01 00:00:00 UTC.
constexpr uint64_t kGregorianToUnix = 0x01B21DD213814000ULL;
// UUIDs that one microsecond reading of the clock can carry: one per 100 ns.
constexpr int kSlotsPerMicrosecond = 10;

// Writes one packed time-based UUID into out[0..15].
void GenerateTime(unsigned char *out);
// Writes one packed version-7 UUID into out[0..15]: 48 bits of Unix
// milliseconds, 12 bits of the millisecond's fraction (RFC 9562 section 6.2,
// method 3), 62 random bits. Each is above the last one of the process, across
// threads: a value that would not be (the same fraction again, a clock set
// back) takes the last one's time plus one 1/4096 ms.
void GenerateUnixTime(unsigned char *out);
// Writes one packed version-4 UUID into out[0..15]: 122 random bits.
void GenerateRandom(unsigned char *out);
// Writes 36 lower-case characters and a zero byte into out[0..36].
void Unparse(const unsigned char *packed, char *out);
void Pack(const uuid &record, unsigned char *out);
void Unpack(const unsigned char *packed, uuid &record);
}  // namespace uuid_engine
}  // namespace vh

// The exported C names, thin doors to the definitions above.
#if defined(_WIN32)
#define VH_UUID_EXPORT extern "C" __declspec(dllexport)
#else
#define VH_UUID_EXPORT extern "C" __attribute__((visibility("default")))
#endif
VH_UUID_EXPORT void uuid_generate_time(unsigned char *out);
VH_UUID_EXPORT void uuid_unparse(const unsigned char *uu, char *out);
VH_UUID_EXPORT void uuid_pack(const uuid *record, unsigned char *out);
VH_UUID_EXPORT void uuid_unpack(const unsigned char *in, uuid *record);
