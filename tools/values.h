// Host values on the command line: the types a declaration line names, how a
// word typed by the user becomes an argument (a number, a Boolean, a host
// string, a MemoryBlock from hex bytes, a Window), and how a result is shown
// in the host's terms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "declaration.h"
#include "standin_host.h"

namespace xojohost {

enum class Type {
  None,  // no result
  Integer,
  Int32,
  Int16,
  Double,
  Boolean,
  String,
  MemoryBlock,
  Window,
  Point,  // REALbasic.Point
  Unsupported,
};

// The type a declaration names (case-insensitive, as the host reads it);
// Unsupported for anything this host cannot pass. An empty name is None.
Type TypeFromName(const std::string &name);
// The name messages give a type ("Int32", "REALbasic.Point"); "value" for
// None and Unsupported.
std::string TypeWord(Type type);

// How a word was typed: quoted text is always taken literally.
struct Word {
  std::string text;
  bool quoted = false;
};

struct Value {
  Type type = Type::None;
  int64_t integer = 0;  // Integer, Int32, Int16, Boolean (0 or 1)
  double real = 0;      // Double
  REALstring text = nullptr;
  REALobject object = nullptr;  // MemoryBlock, Window, Point
};

// Numbers: decimal with an optional sign, or hexadecimal (0x1F, &h1F) as a
// bit pattern of the type's width. False when the word is not a number of
// that width.
bool ParseInteger(const std::string &word, int bits, int64_t *out);

// MemoryBlock bytes: hex digits, two per byte, optionally separated by
// spaces, '-', ':' or ',' between bytes. Empty text is an empty block.
// Nothing on a malformed word, with the reason in *why.
std::optional<std::vector<uint8_t>> ParseHexBytes(const std::string &word, std::string *why);

// Turns a word into an argument of `type`, making host strings, blocks and
// windows in the stand-in host. Nothing on bad input, with the reason in *why.
std::optional<Value> ParseValue(const Word &word, Type type, standin::Host &host, std::string *why);

// A value as the host would show it: 2018915346, True, 1.5, "3" (UTF-8),
// 5A C3, REALbasic.Point(10, -3), Nil.
std::string FormatValue(const Value &value, const standin::Host &host);

std::string HexBytes(const std::vector<uint8_t> &bytes);

// Text from the input (or from a plugin) made safe to echo in a one-line
// message on a terminal: control characters (C0, DEL and the C1 range) and
// bytes that are not part of valid UTF-8 become \xNN, a backslash becomes
// \\; text longer than `limit` characters (an escape counts as its four) is
// cut there and ends in "...".
std::string Printable(const std::string &text, size_t limit = 80);
// Control characters and bytes that are not valid UTF-8 as \xNN, the rest
// (backslashes too) as it is, never cut: a line that may already hold escapes
// made safe as a whole.
std::string OneSafeLine(const std::string &text);

// Calls `function` with `args` (their types as the declaration gives them)
// and reads a result of type `result`. False, with the reason in *why, when
// this build cannot make a call of that shape.
bool Invoke(const void *function, const std::vector<Value> &args, Type result, Value *out,
            std::string *why);

}  // namespace xojohost
