#include "guid_text.h"

#include "uuid.h"

namespace vh {
namespace guid_text {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool DashAt(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

uint64_t BigEndian(const unsigned char *bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// 100-ns intervals since 1582-10-15 as seconds since 1970, within a unit in
// the last place of the Double. (Floating-point division: a 64-bit quotient
// and remainder together would call a helper that 32-bit x86 has only in
// GCC 7's runtime, newer than the one the library keeps to.)
double GregorianSeconds(uint64_t intervals) {
  const int64_t sinceUnix =
      static_cast<int64_t>(intervals) - static_cast<int64_t>(uuid_engine::kGregorianToUnix);
  return static_cast<double>(sinceUnix) / 1e7;
}

}  // namespace

int Format(const unsigned char *packed, bool dashes, char *out) {
  char *at = out;
  for (int i = 0; i < 16; ++i) {
    if (dashes && (i == 4 || i == 6 || i == 8 || i == 10)) *at++ = '-';
    *at++ = kUpperHex[packed[i] >> 4];
    *at++ = kUpperHex[packed[i] & 0x0F];
  }
  return static_cast<int>(at - out);
}

bool Parse(const char *text, size_t length, unsigned char *out) {
  if (!text) return false;
  if (length >= 2 && text[0] == '{' && text[length - 1] == '}') {
    ++text;
    length -= 2;
  }
  const bool dashes = length == static_cast<size_t>(kFormattedLength);
  if (!dashes && length != static_cast<size_t>(kDigitsLength)) return false;
  unsigned char bytes[16];
  int digits = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (dashes && DashAt(i)) {
      if (c != '-') return false;
      continue;
    }
    const int value = HexValue(c);
    if (value < 0) return false;
    if (digits % 2 == 0) {
      bytes[digits / 2] = static_cast<unsigned char>(value << 4);
    } else {
      bytes[digits / 2] = static_cast<unsigned char>(bytes[digits / 2] | value);
    }
    ++digits;
  }
  for (int i = 0; i < 16; ++i) out[i] = bytes[i];
  return true;
}

int Version(const unsigned char *packed) { return packed[6] >> 4; }

bool SecondsFrom1970(const unsigned char *packed, double *seconds) {
  switch (Version(packed)) {
    case 1:
      // time_low, time_mid, then the 12 bits under the version.
      *seconds = GregorianSeconds((BigEndian(packed + 6, 2) & 0x0FFF) << 48 |
                                  BigEndian(packed + 4, 2) << 32 | BigEndian(packed, 4));
      return true;
    case 6:
      // The same 60 bits, most significant first.
      *seconds = GregorianSeconds(BigEndian(packed, 4) << 28 | BigEndian(packed + 4, 2) << 12 |
                                  (BigEndian(packed + 6, 2) & 0x0FFF));
      return true;
    case 7: {
      // 48 bits: exact in a Double, and one rounding in the division.
      *seconds = static_cast<double>(BigEndian(packed, 6)) / 1e3;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace guid_text
}  // namespace vh
