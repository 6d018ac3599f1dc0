// Text as it goes into an HTML page: the characters that would start markup
// or end an attribute written as their entities. The Help generator writes
// its pages with it.
#pragma once

#include <string>

namespace helphtml {

inline std::string Escape(const std::string &text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace helphtml
