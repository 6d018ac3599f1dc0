// A GUID's text and what its 16 bytes (RFC order) carry: the upper-case text
// the module gives, the forms of text it reads, the version and the time.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace vh {
namespace guid_text {

// The longest text Format writes: 36 characters (no zero byte).
constexpr int kFormattedLength = 36;
constexpr int kDigitsLength = 32;

// Writes the 16 bytes as upper-case hex: 36 characters with dashes after the
// 8th, 12th, 16th and 20th digit, or the 32 digits alone. Gives the length.
int Format(const unsigned char *packed, bool dashes, char *out);

// Reads a GUID's text into 16 bytes: 36 characters with dashes at 8, 13, 18
// and 23, or 32 hex digits; either case; optionally inside one pair of
// braces. False, with nothing written, for anything else.
bool Parse(const char *text, size_t length, unsigned char *out);

// The version digit (0 to 15; the nil GUID's is 0).
int Version(const unsigned char *packed);

// The time a version-1, -6 or -7 GUID carries, in seconds since 1970-01-01
// UTC (version 7 to the millisecond its 48 bits hold); false for every
// other version.
bool SecondsFrom1970(const unsigned char *packed, double *seconds);

}  // namespace guid_text
}  // namespace vh
