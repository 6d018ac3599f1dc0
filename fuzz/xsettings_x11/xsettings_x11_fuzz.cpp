// libFuzzer target: the XSETTINGS reader on arbitrary bytes, copied into a
// block of exactly their size. Beyond the sanitizers' checks: a reading
// that reports the whole property read must have found a well-formed
// header, and only the named integer settings are ever written.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "xsettings_x11.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const char *const names[] = {"Net/CursorBlink", "Net/DoubleClickTime", "",
                                      "Net/DndDragThreshold"};
  std::vector<uint8_t> exact(data, data + size);
  int32_t values[5] = {-7, -7, -7, -7, 0x5A5A5A5A};  // the last one is never named
  bool complete = xsettings::ReadIntegers(exact.data(), exact.size(), names, 4, values);
  if (complete && (size < 12 || data[0] > 1)) abort();
  if (values[4] != 0x5A5A5A5A) abort();
  return 0;
}
