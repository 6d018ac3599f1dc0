// The check of the Help's examples: each call of a registered member, as
// written (qualified, on a value, bare), against the declarations of its
// name (argument count, literal types, assigning forms, unknown members);
// every name against what the example declares, the keywords, what is
// registered and Xojo's built-ins; every built-in against the oldest Xojo
// the package needs.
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
      {"Dim h As Int32 = HiWord(&h12345678) // HiWord(1, 2) here is a comment", {}},
      {"Dim mb As New MemoryBlock(2)\nmb.BitSet(7)\nIf Tile.Shows(Self) Then Tile.Label = \"3\"", {}},
      {"Tile.Shows(Self) = False\nSystem.DebugLog(\"HiWord(1, 2)\")\nDim s As String = Tile.Label", {}},
      {"Dim x As Int32 = Bits.HiWord(-1)", {}},
      // Argument counts, literal types, forms.
      {"Dim h As Int32 = HiWord(1, 2)",
       {"the call of HiWord matches no declaration (HiWord(value as Int32) as Int32 takes 1 "
        "arguments, not 2)"}},
      {"Dim h As Int32 = HiWord(\"12\")",
       {"the call of HiWord matches no declaration (HiWord(value as Int32) as Int32 takes Int32 for "
        "value, not a string)"}},
      {"Dim mb As New MemoryBlock(1)\nmb.BitSet(True)",
       {"the call of BitSet matches no declaration (BitSet(extends data as MemoryBlock,bit as "
        "Integer) takes Integer for bit, not a Boolean)"}},
      {"Dim mb As New MemoryBlock(1)\nBitSet(mb, 7)",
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
    EXPECT_EQ(helpdocs::CheckExample(c.code, Owners(), "2018r3"), c.problems) << c.code;
  }
}

// Every name an example uses is declared in it, a keyword, registered or a
// built-in; members of declared values are members of their type.
TEST(ExampleCheck, RefusesNamesThatExistNowhere) {
  const std::string undeclared = ", which it does not declare and which is neither registered nor a Xojo built-in";
  struct Case {
    const char *code;
    Strings problems;
  } cases[] = {
      // Declared by Dim (several at once), Const and For; keywords; #If.
      {"Dim a, b As Integer\nConst k = 2\nFor i As Integer = 1 To k\n  a = Max(a, Abs(i - b))\nNext\n"
       "#If TargetMacOS Then\n  Print(Str(a))\n#EndIf",
       {}},
      {"Dim p As Point\nIf p <> Nil Then System.DebugLog(Str(p.X) + Str(p.Y))", {}},
      {"Dim s As String = Tile.Label.DefineEncoding(Encodings.ASCII)", {}},
      // Names that exist nowhere, once each.
      {"If Tile.Label = \"\" Then StartDragging\nStartDragging", {"uses StartDragging" + undeclared}},
      {"If Abs(x - downX) > 4 Then Pan",
       {"uses x" + undeclared, "uses downX" + undeclared, "uses Pan" + undeclared}},
      // A member its declared type lacks; a member no type the check knows has.
      {"Dim mb As New MemoryBlock(4)\nmb.Bytes(0) = 1",
       {"uses .Bytes, which is a member of no MemoryBlock and no registered extension method"}},
      {"Tile.Label = HiWord(1).Flip", {"uses .Flip, which is a member of no type the check knows and no registered extension method"}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(helpdocs::CheckExample(c.code, Owners(), "2018r3"), c.problems) << c.code;
  }
}

// A built-in newer than the oldest Xojo of the package is refused, and
// accepted in a package that needs that release.
TEST(ExampleCheck, RefusesWhatTheOldestXojoOfThePackageLacks) {
  const std::string api2 =
      "Xojo's API 2 guidelines, https://documentation.xojo.com/versions/2022r3/resources/api_2_guidelines.html";
  struct Case {
    const char *code, *oldest;
    Strings problems;
  } cases[] = {
      {"Var n As Integer = 3", "2018r3",
       {"uses Var, which came with Xojo 2019r2 (" + api2 + "); the package needs only Xojo 2018r3"}},
      {"Dim n As Integer = 3\nTile.Label = n.ToString", "2018r3",
       {"uses Integer.ToString, which came with Xojo 2019r2 (" + api2 + "); the package needs only Xojo 2018r3"}},
      {"MessageBox(\"hi\")", "",
       {"uses MessageBox, which came with Xojo 2019r2 (" + api2 + "); the package claims no release that has it"}},
      {"Dim w As DesktopWindow", "2021r2",
       {"uses DesktopWindow, which came with Xojo 2021r3 (" + api2 + "); the package needs only Xojo 2021r2"}},
      {"Var w As DesktopWindow\nMessageBox(Str(w.Left))", "2021r3",
       {"uses .Left, which is a member of no type the check knows and no registered extension method"}},
      {"Var n As Integer = 3\nTile.Label = n.ToString\nMessageBox(Tile.Label)", "2019r2", {}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(helpdocs::CheckExample(c.code, Owners(), c.oldest), c.problems) << c.code;
  }
}

// The examples the Help once carried, which did not compile in the Xojo
// their package claims: each is refused for every fault it has.
TEST(ExampleCheck, RefusesTheBrokenExamplesOfEarlierHelp) {
  struct Case {
    const char *code;
    size_t problems;
  } cases[] = {
      {"Var mb As New MemoryBlock(2)\nmb.BitSet(12)\nMessageBox(\"bit 12 is set\")", 2},  // Var, MessageBox
      {"#If TargetMacOS\n  Tile.Label = unreadCount.ToString\n#EndIf", 2},  // unreadCount, ToString
      {"If Tile.Label = \"\" Then ShowMenu", 1},
  };
  for (const Case &c : cases) {
    Strings problems = helpdocs::CheckExample(c.code, Owners(), "2018r3");
    EXPECT_EQ(problems.size(), c.problems) << c.code << "\n" << testing::PrintToString(problems);
  }
}

}  // namespace
