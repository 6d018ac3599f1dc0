// A 32-bit value as the stand-ins write it in their logs: "0x08000100" (an
// encoding, a flag word). Header-only, so the AppKit stand-in, a library of
// its own, writes the same form.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace standin {

inline std::string Hex(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(value));
  return buffer;
}

}  // namespace standin
