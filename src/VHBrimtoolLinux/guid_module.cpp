// VornhaldGUIDUtilities.GenerateGUID: a new time-based GUID as upper-case text.
#include <stdint.h>

#include "host.h"
#include "modules.h"
#include "uuid.h"

REALstring GenerateGUID(int32_t formated) {
  unsigned char packed[16];
  char text[37];
  vh::uuid_engine::GenerateTime(packed);
  vh::uuid_engine::Unparse(packed, text);
  // Lower-case hex to upper case: only a-f lie above '9'.
  for (int i = 0; i < 36; ++i) {
    if (static_cast<unsigned char>(text[i]) > 0x39) text[i] = static_cast<char>(text[i] - 0x20);
  }
  if (formated != 0) return host::fetched::BuildString(text, 36);

  char digits[32];
  uint16_t count = 0;
  for (int i = 0; i < 36; ++i) {
    if (text[i] != '-') digits[count++] = text[i];
  }
  return host::fetched::BuildString(digits, count);
}
