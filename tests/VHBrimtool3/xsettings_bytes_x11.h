// XSETTINGS properties for tests, written in either byte order.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace vhtest {

// An XSETTINGS property, written in either byte order.
class SettingsBytes {
 public:
  explicit SettingsBytes(bool bigEndian = false) : bigEndian_(bigEndian) {}
  SettingsBytes &Int(const std::string &name, int32_t value) {
    Head(0, name);
    Card(4, static_cast<uint32_t>(value));
    return *this;
  }
  SettingsBytes &String(const std::string &name, const std::string &text) {
    Head(1, name);
    Card(4, static_cast<uint32_t>(text.size()));
    Text(text);
    return *this;
  }
  SettingsBytes &Color(const std::string &name) {
    Head(2, name);
    for (int i = 0; i < 4; ++i) Card(2, 0xFFFF);
    return *this;
  }
  // The whole property; `count` overrides the number of settings it claims.
  std::vector<uint8_t> Bytes(int64_t count = -1) const {
    SettingsBytes header(bigEndian_);
    header.body_.push_back(bigEndian_ ? 1 : 0);
    header.body_.insert(header.body_.end(), 3, 0);
    header.Card(4, 7);  // serial
    header.Card(4, count < 0 ? settings_ : static_cast<uint32_t>(count));
    std::vector<uint8_t> all = header.body_;
    all.insert(all.end(), body_.begin(), body_.end());
    return all;
  }

 private:
  void Head(uint8_t type, const std::string &name) {
    body_.push_back(type);
    body_.push_back(0);
    Card(2, static_cast<uint32_t>(name.size()));
    Text(name);
    Card(4, 3);  // serial of the last change
    ++settings_;
  }
  void Text(const std::string &text) {
    body_.insert(body_.end(), text.begin(), text.end());
    body_.insert(body_.end(), (4 - text.size() % 4) % 4, 0);
  }
  void Card(int bytes, uint32_t value) {
    for (int i = 0; i < bytes; ++i) {
      int shift = 8 * (bigEndian_ ? bytes - 1 - i : i);
      body_.push_back(static_cast<uint8_t>(value >> shift));
    }
  }
  bool bigEndian_;
  std::vector<uint8_t> body_;
  uint32_t settings_ = 0;
};

}  // namespace vhtest
