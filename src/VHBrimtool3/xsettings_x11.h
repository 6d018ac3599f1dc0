// The XSETTINGS manager's property (_XSETTINGS_SETTINGS), read from its
// bytes: no X calls here, so the reader runs, and is tested and fuzzed, on
// any buffer without an X server. x11_windows_x11.cpp fetches the bytes.
//
// The layout (freedesktop.org's XSETTINGS protocol): a byte order (0 least
// significant byte first, 1 most), three unused bytes, a serial, the number
// of settings, then each setting: type (0 integer, 1 string, 2 colour), an
// unused byte, the name's length (16 bits), the name padded to a multiple of
// 4, the serial of its last change, and its value (an integer: 32 bits; a
// string: its length and its bytes padded to a multiple of 4; a colour: four
// 16-bit values).
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace xsettings {

// For each integer setting of the property whose name is one of names[0..
// count-1], stores its value in values[i]; values of names the property does
// not give stay as they are. The property is another program's writing:
// every length is checked against the bytes there are, and a setting that
// does not fit (or whose type has no known size) ends the reading, the
// settings before it standing. True when the whole property was read.
bool ReadIntegers(const uint8_t *data, size_t size, const char *const names[], size_t count,
                  int32_t values[]);

}  // namespace xsettings
