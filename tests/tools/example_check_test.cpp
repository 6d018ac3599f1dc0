// The check of the Help's examples: each call of a registered member, as
// written (qualified, on a value, bare), against the declarations of its
// name: argument count, literal types, assigning forms, unknown members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "example_check.h"

namespace {

using Strings = std::vector<std::string>;

xojohost::Member MemberOf(const std::string &owner, xojohost::MemberKind kind, const std::string &line) {
  xojohost::Member m;
  m.owner = owner;
  m.kind = kind;
  m.line = line;
  auto parsed = standin::ParseDeclaration(line);
  m.valid = parsed.has_value();
  if (parsed) m.declaration = *parsed;
  return m;
}

// A module with a global function and an extension method, and a class
// with a shared property and a shared method in two forms.
std::vector<xojohost::Owner> Owners() {
  using K = xojohost::MemberKind;
  xojohost::Owner module{"Bits", xojohost::OwnerKind::Module, {}};
  module.members = {MemberOf("Bits", K::ModuleMethod, "HiWord(value as Int32) as Int32"),
                    MemberOf("Bits", K::ModuleMethod, "BitSet(extends data as MemoryBlock,bit as Integer)")};
  xojohost::Owner cls{"Tile", xojohost::OwnerKind::Class, {}};
  cls.members = {MemberOf("Tile", K::SharedProperty, "Label as String"),
                 MemberOf("Tile", K::SharedMethod, "Shows(owner as Window) as Boolean"),
                 MemberOf("Tile", K::SharedMethod, "Shows(owner as Window, assigns value as Boolean)")};
  return {module, cls};
}

TEST(ExampleCheck, AcceptsCallsAsRegisteredAndNamesWhatDoesNotMatch) {
  struct Case {
    const char *code;
    Strings problems;
  } cases[] = {
      // Right: bare, qualified, on a value, assigned, in comments and strings.
      {"Var h As Int32 = HiWord(&h12345678) // HiWord(1, 2) here is a comment", {}},
      {"Var mb As New MemoryBlock(2)\nmb.BitSet(7)\nIf Tile.Shows(Self) Then Tile.Label = \"3\"", {}},
      {"Tile.Shows(Self) = False\nMessageBox(\"HiWord(1, 2)\")\nVar s As String = Tile.Label", {}},
      {"Var x As Int32 = Bits.HiWord(-1)", {}},
      // Argument counts, literal types, forms.
      {"Var h As Int32 = HiWord(1, 2)",
       {"the call of HiWord matches no declaration (HiWord(value as Int32) as Int32 takes 1 "
        "arguments, not 2)"}},
      {"Var h As Int32 = HiWord(\"12\")",
       {"the call of HiWord matches no declaration (HiWord(value as Int32) as Int32 takes Int32 for "
        "value, not a string)"}},
      {"mb.BitSet(True)",
       {"the call of BitSet matches no declaration (BitSet(extends data as MemoryBlock,bit as "
        "Integer) takes Integer for bit, not a Boolean)"}},
      {"BitSet(mb, 7)",
       {"the call of BitSet matches no declaration (BitSet(extends data as MemoryBlock,bit as "
        "Integer) extends a value and is called without one)"}},
      {"Tile.Shows(Self) = 1",
       {"the call of Shows matches no declaration (Shows(owner as Window) as Boolean has no "
        "assigning form; Shows(owner as Window, assigns value as Boolean) is assigned Boolean, not "
        "a number)"}},
      {"Tile.Shows(Self, True)",
       {"the call of Shows matches no declaration (Shows(owner as Window) as Boolean takes 1 "
        "arguments, not 2; Shows(owner as Window, assigns value as Boolean) needs a value "
        "assigned)"}},
      {"Tile.Label = 3", {"the call of Label matches no declaration (Label as String is assigned String, not a number)"}},
      {"Tile.Badge = \"1\"", {"Tile has no member Badge"}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(helpdocs::CheckExample(c.code, Owners()), c.problems) << c.code;
  }
}

}  // namespace
