// VornhaldGUIDUtilities: new GUIDs of versions 1, 7 and 4 as upper-case text,
// a GUID's 16 bytes and back, its version and its time.
#include <stdint.h>

#include "guid_text.h"
#include "host.h"
#include "modules.h"
#include "uuid.h"

namespace {

using vh::guid_text::Format;

REALstring BuildText(const unsigned char *packed, int32_t formated) {
  char text[vh::guid_text::kFormattedLength];
  return host::fetched::BuildString(text, Format(packed, formated != 0, text));
}

REALstring NewGUID(void (*generate)(unsigned char *), int32_t formated) {
  unsigned char packed[16];
  generate(packed);
  return BuildText(packed, formated);
}

// A String argument read as a GUID into packed[0..15]; false when it is not
// one (or the host cannot give its bytes).
bool ReadGUID(REALstring guid, unsigned char *packed) {
  const host::StringBytes text(guid);
  return text.Read() && vh::guid_text::Parse(text.Data(), text.Length(), packed);
}

}  // namespace

REALstring GenerateGUID(int32_t formated) {
  return NewGUID(&vh::uuid_engine::GenerateTime, formated);
}

REALstring GenerateGUIDv7(int32_t formated) {
  return NewGUID(&vh::uuid_engine::GenerateUnixTime, formated);
}

REALstring GenerateGUIDv4(int32_t formated) {
  return NewGUID(&vh::uuid_engine::GenerateRandom, formated);
}

REALstring GUIDToBytes(REALstring guid) {
  unsigned char packed[16];
  if (!ReadGUID(guid, packed)) {
    host::RaiseException("UnsupportedFormatException");
    return nullptr;
  }
  return host::fetched::BuildString(reinterpret_cast<const char *>(packed), 16);
}

REALstring GUIDFromBytes(REALobject bytes, int32_t formated) {
  if (!bytes) {
    host::RaiseException("NilObjectException");
    return nullptr;
  }
  // A block of unknown size is read as 16 bytes, as the bit methods leave
  // such sizes to the caller.
  const RBInteger size = host::MemoryBlockSize(bytes);
  if (size >= 0 && size != 16) {
    host::RaiseException("OutOfBoundsException");
    return nullptr;
  }
  const auto *packed = static_cast<const unsigned char *>(host::MemoryBlockData(bytes));
  if (!packed) return nullptr;
  return BuildText(packed, formated);
}

RBInteger GUIDVersion(REALstring guid) {
  unsigned char packed[16];
  if (!ReadGUID(guid, packed)) return -1;
  return vh::guid_text::Version(packed);
}

double GUIDSecondsFrom1970(REALstring guid) {
  unsigned char packed[16];
  double seconds = 0;
  if (!ReadGUID(guid, packed) || !vh::guid_text::SecondsFrom1970(packed, &seconds)) {
    host::RaiseException("UnsupportedFormatException");
    return 0;
  }
  return seconds;
}
