#include "xsettings_x11.h"

#include <string.h>

namespace xsettings {
namespace {

// A cursor over the property's bytes; every read checks what is left.
class Cursor {
 public:
  Cursor(const uint8_t *data, size_t size) : data_(data), size_(size) {}

  void SetBigEndian(bool bigEndian) { bigEndian_ = bigEndian; }
  const uint8_t *Here() const { return data_ + at_; }
  bool Skip(size_t n) {
    if (n > size_ - at_) return false;
    at_ += n;
    return true;
  }
  // n bytes, then the padding to a multiple of 4. n is at most 2^32 - 1,
  // so the padded length cannot wrap a 64-bit size, and on a 32-bit one
  // the check below is made before any addition can.
  bool SkipPadded(uint32_t n) {
    if (n > size_ - at_) return false;
    size_t padding = (4 - n % 4) % 4;
    return Skip(n) && Skip(padding);
  }
  bool Card8(uint32_t &value) { return Unsigned(1, value); }
  bool Card16(uint32_t &value) { return Unsigned(2, value); }
  bool Card32(uint32_t &value) { return Unsigned(4, value); }

 private:
  bool Unsigned(size_t bytes, uint32_t &value) {
    if (bytes > size_ - at_) return false;
    value = 0;
    for (size_t i = 0; i < bytes; ++i) {
      uint32_t b = data_[at_ + (bigEndian_ ? i : bytes - 1 - i)];
      value = (value << 8) | b;
    }
    at_ += bytes;
    return true;
  }

  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
  bool bigEndian_ = false;
};

enum Type : uint32_t { kInteger = 0, kString = 1, kColor = 2 };

}  // namespace

bool ReadIntegers(const uint8_t *data, size_t size, const char *const names[], size_t count,
                  int32_t values[]) {
  if (!data) return false;
  Cursor in(data, size);
  uint32_t order = 0, serial = 0, settings = 0;
  if (!in.Card8(order) || order > 1) return false;
  in.SetBigEndian(order == 1);
  if (!in.Skip(3) || !in.Card32(serial) || !in.Card32(settings)) return false;
  // The count is the writer's word: the loop ends at the first setting that
  // does not fit, so a huge count costs no more than the bytes there are.
  for (uint32_t i = 0; i < settings; ++i) {
    uint32_t type = 0, nameLength = 0, lastChange = 0;
    if (!in.Card8(type) || !in.Skip(1) || !in.Card16(nameLength)) return false;
    const char *name = reinterpret_cast<const char *>(in.Here());
    if (!in.SkipPadded(nameLength) || !in.Card32(lastChange)) return false;
    switch (type) {
      case kInteger: {
        uint32_t value = 0;
        if (!in.Card32(value)) return false;
        for (size_t s = 0; s < count; ++s) {
          if (strlen(names[s]) == nameLength && memcmp(names[s], name, nameLength) == 0) {
            values[s] = static_cast<int32_t>(value);
          }
        }
        break;
      }
      case kString: {
        uint32_t length = 0;
        if (!in.Card32(length) || !in.SkipPadded(length)) return false;
        break;
      }
      case kColor:
        if (!in.Skip(8)) return false;
        break;
      default:
        return false;  // a type nobody knows the size of
    }
  }
  return true;
}

}  // namespace xsettings
