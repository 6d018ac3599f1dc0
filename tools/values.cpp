/*
 * Turns words from the user into values for a plugin call, and turns values back into text for
 * display. ParseValue picks a parser by type and either returns a Value or fills in a reason;
 * strings, memory blocks and windows are created through the Host, which FormatValue asks again
 * when it shows them. Text bound for the terminal or an error message goes through Escape, the
 * single place that decides which bytes may appear as themselves. Nothing here keeps state between
 * calls.
 */
#include "values.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace xojohost {
namespace {

// Every type this host knows by name; the first name of a type is the one
// messages show.
struct TypeName {
  Type type;
  const char *name;
};
// Lookups scan from the top, so order matters for a type listed twice: both Point names are
// accepted, but TypeWord gives "REALbasic.Point".
constexpr TypeName kTypeNames[] = {
    {Type::Integer, "Integer"},      {Type::Int32, "Int32"},         {Type::Int16, "Int16"},
    {Type::Double, "Double"},        {Type::Boolean, "Boolean"},     {Type::String, "String"},
    {Type::MemoryBlock, "MemoryBlock"}, {Type::Window, "Window"},    {Type::Point, "REALbasic.Point"},
    {Type::Point, "Point"},
};

// Gives 0 to 15, or -1 for anything else; callers must test for the negative before using the
// digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the valid UTF-8 sequence at bytes[i], with its code point in
// *code; 0 when the byte there starts none (a stray continuation byte, a
// truncated or overlong sequence, a surrogate, past U+10FFFF).
size_t Utf8At(const std::string &bytes, size_t i, uint32_t *code) {
  // Made unsigned so that bytes from 0x80 up compare and mask as positive numbers.
  unsigned char c = static_cast<unsigned char>(bytes[i]);
  if (c < 0x80) {
    *code = c;
    return 1;
  }
  // `least` is the smallest code point that needs this many bytes. The bytes C0 80 decode to 0,
  // below the 0x80 of a two-byte sequence, so they are refused as overlong.
  size_t len = 0;
  uint32_t least = 0;
  if ((c & 0xE0) == 0xC0) {
    len = 2, least = 0x80, *code = c & 0x1Fu;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, least = 0x800, *code = c & 0x0Fu;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, least = 0x10000, *code = c & 0x07u;
  } else {
    return 0;
  }
  // Checked before the loop, so a sequence cut off by the end of the text never reads past it.
  if (i + len > bytes.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    *code = *code << 6 | (cc & 0x3Fu);
  }
  if (*code < least || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return 0;
  return len;
}

// Which characters get a backslash: Keep adds none, Double doubles backslashes so a typed \x41
// cannot be mistaken for an escape, and Quote does that and also escapes double quotes.
enum class Backslash { Keep, Double, Quote };

// `bytes` with control characters (C0, DEL, C1) and invalid UTF-8 as \xNN;
// cut after `limit` characters of output with "..." when there is more.
std::string Escape(const std::string &bytes, Backslash backslash, size_t limit) {
  std::string out;
  size_t shown = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    uint32_t code = 0;
    size_t len = Utf8At(bytes, i, &code);
    std::string piece;
    // `len` is tested first because `code` may hold a partial value when the sequence is invalid.
    // An invalid byte is escaped alone and scanning resumes at the next one; a valid C1 character
    // such as U+0085 shows both its bytes, \xC2\x85.
    if (len == 0 || code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
      char buf[8];
      size_t n = len == 0 ? 1 : len;
      for (size_t k = 0; k < n; ++k) {
        std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(bytes[i + k]));
        piece += buf;
      }
      len = n;
    } else if (len == 1 && ((code == '\\' && backslash != Backslash::Keep) ||
                            (code == '"' && backslash == Backslash::Quote))) {
      piece = std::string("\\") + static_cast<char>(code);
    } else {
      piece = bytes.substr(i, len);
    }
    // A character shown as itself counts one, however many bytes it takes;
    // an escape counts what it shows.
    bool asItself = piece.size() == len && piece.compare(0, len, bytes, i, len) == 0;
    size_t width = asItself ? 1 : piece.size();
    // Tested before the piece is added, so an escape is never cut in half. The "..." comes on top
    // of `limit`: the result can be three characters longer.
    if (limit != std::string::npos && shown + width > limit) return out + "...";
    out += piece;
    shown += width;
    i += len;
  }
  return out;
}

// Text as a quoted literal; bytes that are not printable ASCII or part of
// valid UTF-8 are shown as \xNN.
std::string Quoted(const std::string &bytes) {
  return "\"" + Escape(bytes, Backslash::Quote, std::string::npos) + "\"";
}

std::string EncodingName(std::optional<uint32_t> encoding) {
  if (!encoding) return "no encoding";
  if (*encoding == kEncodingUTF8) return "UTF-8";
  char buf[32];
  std::snprintf(buf, sizeof buf, "encoding 0x%08X", static_cast<unsigned>(*encoding));
  return buf;
}

// Tries growing precision until the text reads back as the same number; 17 significant digits
// suffice for every finite double. So 0.1 prints as 0.1 rather than with a tail of digits, and 100
// stops at the first try as 1e+02. A NaN equals nothing, so it runs through all the rounds and
// keeps the last text.
std::string ShortestDouble(double d) {
  char buf[40];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  return buf;
}

}  // namespace

// An empty name means no type at all (None), which is kept apart from a name that is not in the
// table (Unsupported).
Type TypeFromName(const std::string &name) {
  if (name.empty()) return Type::None;
  for (const TypeName &t : kTypeNames) {
    if (standin::SameName(name, t.name)) return t.type;
  }
  return Type::Unsupported;
}

std::string TypeWord(Type type) {
  for (const TypeName &t : kTypeNames) {
    if (t.type == type) return t.name;
  }
  return "value";
}

// Decimal input must fit the signed range, while hex input may fill every bit. With 16 bits, 40000
// is refused but 0x9C40, the same number, is accepted and gives -25536. `*out` is written only on
// success.
bool ParseInteger(const std::string &word, int bits, int64_t *out) {
  std::string w = word;
  if (w.empty()) return false;
  bool negative = false;
  size_t i = 0;
  if (w[0] == '-' || w[0] == '+') {
    negative = w[0] == '-';
    i = 1;
  }
  bool hex = false;
  if (w.compare(i, 2, "0x") == 0 || w.compare(i, 2, "0X") == 0 || w.compare(i, 2, "&h") == 0 ||
      w.compare(i, 2, "&H") == 0) {
    hex = true;
    i += 2;
  }
  if (i >= w.size()) return false;
  uint64_t magnitude = 0;
  const uint64_t limit = bits == 64 ? std::numeric_limits<uint64_t>::max()
                                    : (uint64_t{1} << bits) - 1;
  for (; i < w.size(); ++i) {
    int d = hex ? HexDigit(w[i]) : (std::isdigit(static_cast<unsigned char>(w[i])) ? w[i] - '0' : -1);
    if (d < 0) return false;
    uint64_t base = hex ? 16 : 10;
    // Tests for overflow before multiplying, so `magnitude` never exceeds `limit`. With 16 bits,
    // 6553 followed by 5 passes, as (65535 - 5) / 10 is 6553; followed by 6 it fails, as the
    // quotient drops to 6552.
    if (magnitude > (limit - static_cast<uint64_t>(d)) / base) return false;
    magnitude = magnitude * base + static_cast<uint64_t>(d);
  }
  const uint64_t signBit = uint64_t{1} << (bits - 1);
  if (hex) {
    // A bit pattern of the type's width, read as two's complement.
    if (negative) return false;
    uint64_t pattern = magnitude;
    if (pattern & signBit) pattern |= ~limit;  // sign-extend
    *out = static_cast<int64_t>(pattern);
    return true;
  }
  if (negative) {
    // The negative side reaches one further than the positive: -32768 fits 16 bits. Subtracting
    // one before negating and one after keeps the lowest 64-bit value from overflowing int64_t.
    if (magnitude > signBit) return false;
    *out = magnitude == 0 ? 0 : -static_cast<int64_t>(magnitude - 1) - 1;
    return true;
  }
  if (magnitude >= signBit) return false;
  *out = static_cast<int64_t>(magnitude);
  return true;
}

// Separators may stand between bytes but not inside one: "0A FF" and "0AFF" give the same two
// bytes, while "1 23" fails at the space. An empty word, or a bare "0x", gives an empty vector,
// which is a success; only nullopt means failure, and then `*why` is set.
std::optional<std::vector<uint8_t>> ParseHexBytes(const std::string &word, std::string *why) {
  std::vector<uint8_t> bytes;
  size_t i = 0;
  std::string w = word;
  if (w.compare(0, 2, "0x") == 0 || w.compare(0, 2, "0X") == 0) i = 2;
  int pending = -1;  // high half of a byte being read
  for (; i < w.size(); ++i) {
    char c = w[i];
    int d = HexDigit(c);
    if (d >= 0) {
      if (pending < 0) {
        pending = d;
      } else {
        bytes.push_back(static_cast<uint8_t>(pending << 4 | d));
        pending = -1;
      }
    } else if (c == ' ' || c == '-' || c == ':' || c == ',') {
      if (pending >= 0) {
        *why = "a byte needs two hex digits";
        return std::nullopt;
      }
    } else {
      // Takes the whole character, not just its first byte, so the message shows it readably.
      uint32_t code = 0;
      size_t len = Utf8At(w, i, &code);
      *why = "'" + Printable(w.substr(i, len ? len : 1)) + "' is not a hex digit";
      return std::nullopt;
    }
  }
  if (pending >= 0) {
    *why = "odd number of hex digits";
    return std::nullopt;
  }
  return bytes;
}

std::optional<Value> ParseValue(const Word &word, Type type, standin::Host &host, std::string *why) {
  Value v;
  v.type = type;
  const std::string &w = word.text;
  // Only an unquoted nil counts, so a String argument can still carry the text "nil" when quoted.
  // The numeric and Boolean cases ignore this flag and refuse the word.
  bool nil = !word.quoted && standin::SameName(w, "nil");
  switch (type) {
    case Type::Integer:
    case Type::Int32:
    case Type::Int16: {
      int bits = type == Type::Int16 ? 16 : type == Type::Int32 ? 32 : int(sizeof(RBInteger) * 8);
      if (!ParseInteger(w, bits, &v.integer)) {
        *why = "'" + Printable(w) + "' is not " + (type == Type::Integer ? "an Integer" : "an Int" + std::to_string(bits)) +
               " (" + std::to_string(bits) + "-bit whole number, decimal or 0x hex)";
        return std::nullopt;
      }
      return v;
    }
    case Type::Double: {
      // strtod reports overflow only through errno, so a stale ERANGE from earlier would reject a
      // good number. Trailing text is caught by `end`: "1.5x" stops at the x and fails.
      errno = 0;
      char *end = nullptr;
      v.real = std::strtod(w.c_str(), &end);
      if (w.empty() || *end != '\0' || errno == ERANGE) {
        *why = "'" + Printable(w) + "' is not a Double";
        return std::nullopt;
      }
      return v;
    }
    case Type::Boolean: {
      if (standin::SameName(w, "true") || w == "1") {
        v.integer = 1;
      } else if (standin::SameName(w, "false") || w == "0") {
        v.integer = 0;
      } else {
        *why = "'" + Printable(w) + "' is not a Boolean (True or False)";
        return std::nullopt;
      }
      return v;
    }
    case Type::String:
      v.text = nil ? nullptr : host.NewString(w, kEncodingUTF8);
      return v;
    case Type::MemoryBlock: {
      if (nil) return v;
      // "ptr:" makes the block as one made from a bare Ptr: its Size is -1.
      const bool fromPtr = standin::SameName(w.substr(0, 4), "ptr:");
      auto bytes = ParseHexBytes(fromPtr ? w.substr(4) : w, why);
      // `*why` already holds the reason from ParseHexBytes; it is read into the new message before
      // being overwritten.
      if (!bytes) {
        *why = "'" + Printable(w) + "' is not a MemoryBlock in hex bytes: " + *why;
        return std::nullopt;
      }
      v.object = fromPtr ? host.NewPointerBlock(*bytes) : host.NewMemoryBlock(*bytes);
      return v;
    }
    case Type::Window: {
      if (nil) return v;
      int64_t handle = 0;
      // Parsed at the width of RBInteger, so the narrowing cast below loses nothing.
      if (!ParseInteger(w, int(sizeof(RBInteger) * 8), &handle)) {
        *why = "'" + Printable(w) + "' is not a Window (a window handle number, or nil)";
        return std::nullopt;
      }
      v.object = host.NewWindow(static_cast<RBInteger>(handle));
      return v;
    }
    case Type::Point:
    case Type::Unsupported:
    case Type::None:
      break;
  }
  *why = "this host cannot pass arguments of that type";
  return std::nullopt;
}

// For text quoted inside messages; the doubled backslashes keep real ones distinct from escapes.
std::string Printable(const std::string &text, size_t limit) {
  return Escape(text, Backslash::Double, limit);
}

// A newline becomes \x0A, so the result stays on one line. Backslashes are left alone because the
// text may already contain pieces from Printable, which would otherwise be escaped twice.
std::string OneSafeLine(const std::string &text) {
  return Escape(text, Backslash::Keep, std::string::npos);
}

// Two digits per byte with single spaces, a form ParseHexBytes reads back.
std::string HexBytes(const std::vector<uint8_t> &bytes) {
  std::string out;
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

std::string FormatValue(const Value &value, const standin::Host &host) {
  switch (value.type) {
    case Type::Integer:
    case Type::Int32:
    case Type::Int16:
      return std::to_string(value.integer);
    case Type::Double:
      return ShortestDouble(value.real);
    case Type::Boolean:
      return value.integer ? "True" : "False";
    case Type::String:
      // A nil string is marked as such, so it can be told from an empty one, which shows its
      // encoding instead.
      if (!value.text) return "\"\" (nil)";
      return Quoted(host.Bytes(value.text)) + " (" + EncodingName(host.Encoding(value.text)) + ")";
    case Type::MemoryBlock:
      // The host is asked whether it knows the object before its bytes are read; an unknown one
      // prints as Nil.
      if (!value.object || !host.IsObject(value.object)) return "Nil";
      return HexBytes(const_cast<standin::Host &>(host).Bytes(value.object));
    case Type::Point: {
      if (!value.object) return "Nil";
      auto p = host.Point(value.object);
      if (!p.constructed) return host.Name(value.object) + " (not constructed)";
      return "REALbasic.Point(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
    }
    case Type::Window:
    case Type::Unsupported:
      return value.object ? host.Name(value.object) : "Nil";
    case Type::None:
      break;
  }
  return "";
}

}  // namespace xojohost
