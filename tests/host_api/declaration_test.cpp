// The declaration-line parser the stand-in host uses to accept registrations
// and the command-line host uses to convert arguments.
#include <gtest/gtest.h>

#include "declaration.h"

namespace standin {
namespace {

// Flattens a parsed Declaration into one string, so a single comparison covers the name, the
// parentheses, the parameters with their flags and the return type. The brackets follow
// hasParentheses, not the parameter count, which keeps "DragThreshold()" distinct from
// "CursorBlink".
std::string Describe(const Declaration &d) {
  std::string out = d.name + (d.hasParentheses ? "(" : "");
  for (size_t i = 0; i < d.parameters.size(); ++i) {
    const Parameter &p = d.parameters[i];
    if (i) out += ",";
    // The std::string wrapper is needed: without it the two conditionals would be a sum of two
    // char pointers, which doesn't compile.
    out += (p.extends ? "extends " : "") + std::string(p.assigns ? "assigns " : "") + p.name +
           ":" + p.type;
  }
  out += d.hasParentheses ? ")" : "";
  if (!d.returnType.empty()) out += "->" + d.returnType;
  return out;
}

TEST(Declaration, AcceptsTheHostsForms) {
  struct Case {
    const char *line;
    const char *parsed;
  } cases[] = {
      {"HiWord(value as Int32) as Int32", "HiWord(value:Int32)->Int32"},
      {"BitShift(op as Int32,bit as Int32) as Int32", "BitShift(op:Int32,bit:Int32)->Int32"},
      {"BitSet(extends data as MemoryBlock,byteOffset as Integer, bit as Integer)",
       "BitSet(extends data:MemoryBlock,byteOffset:Integer,bit:Integer)"},
      {"GetMouse() as REALbasic.Point", "GetMouse()->REALbasic.Point"},
      {"CursorBlink as Boolean", "CursorBlink->Boolean"},
      {"DragThreshold() as Integer", "DragThreshold()->Integer"},
      {"Operator_Convert() As Ptr", "Operator_Convert()->Ptr"},
      {"ShowsWindowApplicationBadge(owner as Window, assigns value as Boolean)",
       "ShowsWindowApplicationBadge(owner:Window,assigns value:Boolean)"},
      {"Constructor(x as Integer, y as Integer)", "Constructor(x:Integer,y:Integer)"},
      {"Label as String", "Label->String"},
  };
  // The table also fixes what parsing smooths away: "As" works like "as", and a space after a
  // comma is optional and leaves no trace in the names.
  for (const Case &c : cases) {
    std::string error;
    auto decl = ParseDeclaration(c.line, &error);
    // Stops the whole test on a refused line, because the next line dereferences decl. A mere
    // mismatch there lets the remaining cases run.
    ASSERT_TRUE(decl) << c.line << ": " << error;
    EXPECT_EQ(Describe(*decl), c.parsed);
  }
}

// Names and keywords compare as the host compares them: the case of ASCII
// letters aside, byte for byte.
TEST(SameName, IgnoresOnlyTheCaseOfAsciiLetters) {
  // Int32 and Int3 appear in both orders, so a comparison that stops at the end of either argument
  // is caught.
  struct Case {
    const char *a;
    const char *b;
    bool same;
  } cases[] = {
      {"MemoryBlock", "memoryblock", true},
      {"REALbasic.Point", "realbasic.POINT", true},
      {"", "", true},
      {"Int32", "Int3", false},
      {"Int3", "Int32", false},
      {"Int32", "Int16", false},
      {"a_1", "A_1", true},
      {"[", "{", false},  // 0x5B and 0x7B differ by the case bit but are no letters
      {"\xC3\xA9", "\xC3\x89", false},  // é and É: not ASCII, compared as bytes
  };
  for (const Case &c : cases) {
    EXPECT_EQ(SameName(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

TEST(Declaration, RejectsMalformedLines) {
  // Beyond plain syntax errors, the "Bad" lines pin the rules on modifiers: "extends" is refused
  // on the second parameter, "assigns" before another parameter, and "assigns" together with a
  // return type.
  for (const char *line : {
           "",
           "(value as Int32)",
           "HiWord(value Int32) as Int32",
           "HiWord(value as ) as Int32",
           "HiWord(value as Int32 as Int32",
           "HiWord(value as Int32) as",
           "HiWord(value as Int32) as Int32 trailing",
           "Bad(a as Integer, extends b as MemoryBlock)",
           "Bad(assigns a as Integer, b as Integer)",
           "Bad(owner as Window, assigns value as Boolean) as Boolean",
           "Dotted(a as REALbasic.) as Integer",
           "1Name() as Integer",
       }) {
    // Fresh for each line, so a message left by an earlier one can't satisfy the check that this
    // refusal gave a reason.
    std::string error;
    EXPECT_FALSE(ParseDeclaration(line, &error)) << "accepted: " << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

}  // namespace
}  // namespace standin
