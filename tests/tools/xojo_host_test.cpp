// The command-line host run as a program: listing, calls with each kind of
// argument and result, interactive mode, and a one-line error with its own
// exit status for every kind of bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "run_process.h"
#include "standin_host.h"

namespace {

using vhtest::Lines;
using vhtest::Outcome;

// The paths come from the build as macros that expand to string literals. All but BRIMTOOL5_PATH
// must be defined for this file to compile; the dock tile test is guarded and drops out without
// it.
const std::string kTool = XOJO_HOST_PATH;
const std::string kBrimtool3 = BRIMTOOL3_PATH;
const std::string kFixture = FIXTURE_PLUGIN_PATH;

// Takes args by value so that the program's own path can be put in front without touching the
// caller's list. Callers pass only what follows the program name: options, then the plugin, then
// the member and its arguments.
Outcome Tool(std::vector<std::string> args, const std::string &input = "") {
  args.insert(args.begin(), kTool);
  return vhtest::RunProgram(args, input);
}

// The listing shows every declaration line the plugin registers, exactly as
// the stand-in host received it, under its module or class.
TEST(XojoHostListing, ShowsEveryRegisteredDeclarationLineOfVHBrimtool3) {
  // The expected lines are not written out here: the plugin is loaded into this test process too,
  // and what it registers is compared with what the tool prints. The host is one shared object, so
  // it is reset before the plugin is loaded.
  standin::Host &host = standin::Host::Get();
  host.Reset();
  std::vector<std::string> expected;
  {
    // The inner scope ends the plugin's life in this process before the tool is run. Each
    // declaration is copied into expected while the plugin is still loaded, so nothing read later
    // points into it.
    standin::PluginLibrary plugin(kBrimtool3);
    ASSERT_TRUE(plugin.Loaded()) << plugin.Error();
    ASSERT_TRUE(plugin.Main());
    for (const auto &m : host.Module("VornhaldBitwiseModule")->methods) {
      expected.push_back("  " + *m.declaration);
    }
    for (const auto &m : host.Class("VornhaldEvents")->sharedMethods) {
      expected.push_back("  " + *m.declaration);
    }
  }
  // 13 module methods and 9 shared methods. Pinning the count keeps the comparison below from
  // passing on two lists that are both short; a member added to the plugin changes this number,
  // the 24 and the two headings.
  ASSERT_EQ(expected.size(), 22u);

  Outcome r = Tool({kBrimtool3});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  // 22 declarations and 2 headings. This has to be an ASSERT, since the fixed indexes below would
  // read past the end of a shorter listing.
  ASSERT_EQ(lines.size(), 24u) << r.out;
  EXPECT_EQ(lines[0], "module VornhaldBitwiseModule (13 methods)");
  EXPECT_EQ(lines[14], "class VornhaldEvents (9 shared methods)");
  lines.erase(lines.begin() + 14);
  lines.erase(lines.begin());
  EXPECT_EQ(lines, expected);
}

TEST(XojoHostListing, NamesPropertiesAndInstanceMembers) {
  Outcome r = Tool({kFixture});
  ASSERT_EQ(r.status, 0) << r.err;
  // One search for the whole text also checks that the three lines follow each other in this
  // order, with the shared property before the instance method, and that a count of 1 takes the
  // singular.
  EXPECT_NE(r.out.find("class FixtureClass (1 shared property, 1 method)\n"
                       "  Label as String\n"
                       "  InstanceOnly() as Integer\n"),
            std::string::npos)
      << r.out;
}

// One run of the tool that must succeed. The member's name is the first of args, and out is the
// whole of standard output, final newline included.
struct Call {
  std::string plugin;
  std::vector<std::string> args;
  std::string out;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter of a
// failing case. It must stay in the namespace of Call to be found.
void PrintTo(const Call &c, std::ostream *os) {
  for (const auto &a : c.args) *os << a << ' ';
}

class XojoHostCall : public ::testing::TestWithParam<Call> {};

// Each case is a process of its own, so no block, property value or history passes from one case
// to the next. Standard error must be empty as well, so a warning on a successful call fails the
// test.
TEST_P(XojoHostCall, PrintsResultAndBlocks) {
  const Call &c = GetParam();
  std::vector<std::string> args = c.args;
  args.insert(args.begin(), c.plugin);
  Outcome r = Tool(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, c.out);
}

// Bits count from the top of each byte: bit 12 of 00 08 is bit 4 of byte 1, which is 08. With a
// byte offset, 2 and 13 give bit 8 * 2 + 13 = 29, byte 3 bit 5, hence 04. BitShift by -1 shifts in
// a zero: FFFFFFF8 becomes 7FFFFFFC, 2147483644. In the "@1" case the copy goes forward over its
// own output, so the first three bits, 101, repeat through bit 18 and give B6 DB 6F; a copy
// through a temporary would give B4 A7 8F. That block is shown once, under its first parameter.
INSTANTIATE_TEST_SUITE_P(
    Brimtool3, XojoHostCall,
    ::testing::Values(
        Call{kBrimtool3, {"Endian32Swap", "305419896"}, "2018915346\n"},
        Call{kBrimtool3, {"VornhaldBitwiseModule.Endian16Swap", "0x00FF"}, "-256\n"},
        Call{kBrimtool3, {"BitShift", "-8", "-1"}, "2147483644\n"},
        Call{kBrimtool3, {"BitShift", "1", "31"}, "-2147483648\n"},
        Call{kBrimtool3, {"HiWord", "&hFFFFFFFF"}, "65535\n"},
        Call{kBrimtool3, {"bittst", "0008", "12"}, "True\ndata = 00 08\n"},
        Call{kBrimtool3, {"BitTst", "00 08", "1", "4"}, "True\ndata = 00 08\n"},
        Call{kBrimtool3, {"BitClr", "FF-FF-FF", "0"}, "data = 7F FF FF\n"},
        Call{kBrimtool3, {"BitSet", "00000000", "2", "13"}, "data = 00 00 00 04\n"},
        // Negative offsets count back: bit 8 * byteOffset + bit.
        Call{kBrimtool3, {"BitSet", "0000", "1", "-1"}, "data = 01 00\n"},
        Call{kBrimtool3, {"BitTst", "0100", "1", "-1"}, "True\ndata = 01 00\n"},
        Call{kBrimtool3, {"CopyBitsTo", "FF", "0", "0", "0000", "1", "-8", "8"},
             "src = FF\ndest = FF 00\n"},
        // A block made from a bare Ptr: its size is -1, so inside it the same.
        Call{kBrimtool3, {"BitSet", "ptr:0000", "9"}, "data = 00 40\n"},
        // One block as source and destination.
        Call{kBrimtool3, {"CopyBitsTo", "A53C0F", "0", "0", "@1", "0", "3", "16"},
             "src = B6 DB 6F\n"},
        Call{kBrimtool3, {"CompareBits", "AB", "0", "0", "AF", "0", "0", "8"},
             "False\nblockA = AB\nblockB = AF\n"},
        Call{kBrimtool3, {"DoubleClickTime"}, "31\n"}));

// The word after a string tells a nil string from an empty one, and quotes turn the word nil into
// plain text. Bytes that are valid UTF-8 print as they are, while the Latin-1 byte E9 is escaped.
// Negating -32768 gives 32768, which does not fit 16 bits and wraps back to -32768.
INSTANTIATE_TEST_SUITE_P(
    Types, XojoHostCall,
    ::testing::Values(
        Call{kFixture, {"Echo", "h\xC3\xA9llo \"x\""}, "\"h\xC3\xA9llo \\\"x\\\"\" (UTF-8)\n"},
        Call{kFixture, {"Echo", "nil"}, "\"\" (nil)\n"},
        Call{kFixture, {"Echo", "\"nil\""}, "\"nil\" (UTF-8)\n"},
        Call{kFixture, {"Echo", ""}, "\"\" (UTF-8)\n"},
        Call{kFixture, {"Latin1", "x"}, "\"caf\\xE9\" (encoding 0x00000201)\n"},
        Call{kFixture, {"ToolFixture.Half", "3"}, "1.5\n"},
        Call{kFixture, {"ToolFixture.Half", "0.2"}, "0.1\n"},
        Call{kFixture, {"Mix", "1", "0.5", "-2", "0.25"}, "-0.25\n"},
        Call{kFixture, {"Negate16", "5"}, "-5\n"},
        Call{kFixture, {"Negate16", "-32768"}, "-32768\n"},
        Call{kFixture, {"Not", "False"}, "True\n"},
        Call{kFixture, {"Not", "1"}, "False\n"},
        Call{kFixture, {"Handle", "4096"}, "4096\n"},
        Call{kFixture, {"FixtureClass.Label"}, "\"\" (nil)\n"}));

// Names, keywords and type names are read without regard to case, as the
// host reads them: owners and members, True/False, nil, the ptr: prefix.
INSTANTIATE_TEST_SUITE_P(
    Spellings, XojoHostCall,
    ::testing::Values(
        Call{kBrimtool3, {"vornhaldbitwisemodule.HIWORD", "0x10000"}, "1\n"},
        Call{kFixture, {"NOT", "TRUE"}, "False\n"},
        Call{kFixture, {"Not", "fAlSe"}, "True\n"},
        Call{kFixture, {"Echo", "NiL"}, "\"\" (nil)\n"},
        Call{kBrimtool3, {"BitSet", "PTR:0000", "9"}, "data = 00 40\n"}));

// Interactive mode: one call per line, a numbered history whose values pass
// on (the same block, a string), errors reported line by line without ending
// the session, and exit status 1 when any line failed.
TEST(XojoHostInteractive, KeepsHistoryAndGoesOnAfterErrors) {
  // The first line gives $1, 0x78563412, whose high word 0x7856 is the 30806 of $5. BitSet stores
  // its block as $2; BitTst stores its result as $3 and the block again as $4. The comment, the
  // blank line and the two failing lines take no number. The call after quit must leave no trace
  // in the output, so a $6 would mean that the session read on.
  std::string script =
      "Endian32Swap(305419896)\n"
      "BitSet(00 00, 9)\n"
      "BitTst $2 9\n"
      "HiWord $1\n"
      "# a comment\n"
      "\n"
      "Nope 1\n"
      "BitTst $1 9\n"
      "history\n"
      "quit\n"
      "HiWord 1\n";
  Outcome r = Tool({"-i", kBrimtool3}, script);
  EXPECT_EQ(r.status, 1);
  // The five values appear twice because the history command prints them again with their old
  // numbers and adds none.
  EXPECT_EQ(r.out,
            "$1 = 2018915346\n"
            "$2 (data) = 00 40\n"
            "$3 = True\n"
            "$4 (data) = 00 40\n"
            "$5 = 30806\n"
            "$1 = 2018915346\n"
            "$2 (data) = 00 40\n"
            "$3 = True\n"
            "$4 (data) = 00 40\n"
            "$5 = 30806\n");
  // A history value keeps its type: $1 is an Int32 and is refused as a block, although its digits
  // typed out would be read as hex bytes.
  EXPECT_EQ(Lines(r.err),
            (std::vector<std::string>{
                "xojo-host: error: unknown member 'Nope' (list shows the members)",
                "xojo-host: error: argument 1 of BitTst (extends data as MemoryBlock): $1: it is "
                "an Int32, not a MemoryBlock"}));
}

TEST(XojoHostInteractive, AssignsAndReadsASharedProperty) {
  // Five lines give three values, because neither way of setting the property, with "=" or with a
  // bare argument, prints or numbers anything. The quotes keep the blank in "3 x" and the comma in
  // "a, b" from splitting the argument.
  Outcome r = Tool({"-i", kFixture},
                   "FixtureClass.Label = \"3 x\"\n"
                   "FixtureClass.Label\n"
                   "Label nil\n"
                   "Label()\n"
                   "Echo(\"a, b\")\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "$1 = \"3 x\" (UTF-8)\n"
            "$2 = \"\" (nil)\n"
            "$3 = \"a, b\" (UTF-8)\n");
}

#if defined(BRIMTOOL5_PATH)
// VHBrimtool5's native build brings the AppKit stand-in: host strings become
// its CoreFoundation strings, and "new" makes one of its windows.
TEST(XojoHostInteractive, DrivesTheDockTileThroughTheAppKitStandIn) {
  // The assignments print no result, but a window passed as an argument is shown and numbered like
  // a block. So "new" yields $2 for the result and $3 for the window, and the assignment to $3
  // shows the same window again as $4. A nil window gets no line of its own.
  Outcome r = Tool({"-i", BRIMTOOL5_PATH},
                   "OSXDockTile.Label = \"\xC3\xA4 3\"\n"
                   "OSXDockTile.Label\n"
                   "ShowsWindowApplicationBadge new\n"
                   "ShowsWindowApplicationBadge $3 = True\n"
                   "ShowsWindowApplicationBadge nil\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "$1 = \"\xC3\xA4 3\" (UTF-8)\n"
            "$2 = False\n"
            "$3 (owner) = Window#3\n"
            "$4 (owner) = Window#3\n"
            "$5 = False\n");
}
#endif

struct BadInput {
  // Used as the case's name in the test suite, so it must be unique among the cases and made of
  // letters, digits and underscores only.
  std::string what;
  std::vector<std::string> args;
  int status;
  std::string error;  // the one line on standard error, without the prefix
};

void PrintTo(const BadInput &b, std::ostream *os) { *os << b.what; }

class XojoHostBadInput : public ::testing::TestWithParam<BadInput> {};

// A failing run leaves standard output empty, even when the call got as far as the plugin and
// raised: the blocks it was given are not shown then. The exact comparison of standard error also
// rules out a second line.
TEST_P(XojoHostBadInput, OneLineErrorAndItsExitStatus) {
  const BadInput &b = GetParam();
  Outcome r = Tool(b.args);
  EXPECT_EQ(r.status, b.status) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "xojo-host: error: " + b.error + "\n");
}

// Both files load as libraries and fail at later steps: the first exports no REALPluginMain, the
// second has one that reports its version and registers no module or class.
const std::string kNotAPlugin = NOT_A_PLUGIN_PATH;
const std::string kSilent = SILENT_PLUGIN_PATH;

// The statuses are those of session.h: 1 for a bad call, 2 for bad options, 3 for a bad plugin, 4
// for a crash and 5 for a raised exception. Several cases sit right at a limit: 32768 is one more
// than an Int16 holds, and 8 bits from bit 9 end at 17 in a block of 16. "@4" fails because only
// arguments already converted can be named. A nil destination raises even when no bits are to be
// copied. The text for NotALibrary ends in the system loader's own message, so it depends on the
// platform.
INSTANTIATE_TEST_SUITE_P(
    Cases, XojoHostBadInput,
    ::testing::Values(
        BadInput{"UnknownMember", {kBrimtool3, "Endian64Swap", "1"}, 1,
                 "unknown member 'Endian64Swap' (list shows the members)"},
        BadInput{"UnknownOwner", {kBrimtool3, "Bitwise.HiWord", "1"}, 1,
                 "unknown module or class 'Bitwise'"},
        BadInput{"TooFewArguments", {kBrimtool3, "BitTst", "00"}, 1,
                 "'BitTst' takes 2 or 3 arguments, not 1"},
        BadInput{"TooManyArguments", {kBrimtool3, "HiWord", "1", "2"}, 1,
                 "'HiWord' takes 1 argument, not 2"},
        BadInput{"NotANumber", {kBrimtool3, "HiWord", "twelve"}, 1,
                 "argument 1 of HiWord (value as Int32): 'twelve' is not an Int32 (32-bit whole "
                 "number, decimal or 0x hex)"},
        BadInput{"OutOfRange", {kBrimtool3, "Endian16Swap", "32768"}, 1,
                 "argument 1 of Endian16Swap (value as Int16): '32768' is not an Int16 (16-bit "
                 "whole number, decimal or 0x hex)"},
        BadInput{"NotADouble", {kBrimtool3, "SetMouse", "1,5", "2"}, 1,
                 "argument 1 of SetMouse (x as Double): '1,5' is not a Double"},
        BadInput{"NotABoolean", {kFixture, "Not", "yes"}, 1,
                 "argument 1 of Not (b as Boolean): 'yes' is not a Boolean (True or False)"},
        BadInput{"OddHex", {kBrimtool3, "BitTst", "ABC", "1"}, 1,
                 "argument 1 of BitTst (extends data as MemoryBlock): 'ABC' is not a MemoryBlock "
                 "in hex bytes: odd number of hex digits"},
        BadInput{"SplitByte", {kBrimtool3, "BitTst", "A BC", "1"}, 1,
                 "argument 1 of BitTst (extends data as MemoryBlock): 'A BC' is not a MemoryBlock "
                 "in hex bytes: a byte needs two hex digits"},
        BadInput{"NotHex", {kBrimtool3, "BitTst", "0G", "1"}, 1,
                 "argument 1 of BitTst (extends data as MemoryBlock): '0G' is not a MemoryBlock "
                 "in hex bytes: 'G' is not a hex digit"},
        BadInput{"NoHistoryOutsideInteractive", {kBrimtool3, "HiWord", "$1"}, 1,
                 "argument 1 of HiWord (value as Int32): there is no $1 (history has 0 values)"},
        BadInput{"ForwardReference", {kBrimtool3, "CompareBits", "@4", "0", "0", "00", "0", "0", "8"}, 1,
                 "argument 1 of CompareBits (extends blockA as MemoryBlock): @4 must name an "
                 "earlier argument of this call"},
        BadInput{"Ambiguous", {kFixture, "Half", "1"}, 1,
                 "'Half' is ambiguous: write ToolFixture.Half or ToolFixtureToo.Half"},
        BadInput{"NotAssignable", {kFixture, "Echo", "=", "x"}, 1, "'Echo' cannot be assigned"},
        BadInput{"InstanceMember", {kFixture, "InstanceOnly"}, 1,
                 "'InstanceOnly' is an instance member; this host calls module and shared members "
                 "only"},
        BadInput{"RaisesOutOfBounds", {kBrimtool3, "BitSet", "0000", "-8"}, 5,
                 "BitSet raised OutOfBoundsException"},
        BadInput{"RaisesBeforeTheBlock", {kBrimtool3, "BitSet", "0000", "-1"}, 5,
                 "BitSet raised OutOfBoundsException"},
        BadInput{"NilBlockRaises", {kBrimtool3, "BitTst", "nil", "1"}, 5,
                 "BitTst raised NilObjectException"},
        BadInput{"NilDestinationRaisesForNoBits",
                 {kBrimtool3, "CopyBitsTo", "FF", "0", "0", "NIL", "0", "0", "0"}, 5,
                 "CopyBitsTo raised NilObjectException"},
        BadInput{"NilBlockRaisesInCompareBits",
                 {kBrimtool3, "CompareBits", "nil", "0", "0", "FF", "0", "0", "8"}, 5,
                 "CompareBits raised NilObjectException"},
        BadInput{"RunPastABlockRaises", {kBrimtool3, "CopyBitsTo", "FF", "0", "0", "0000", "0", "9", "8"},
                 5, "CopyBitsTo raised OutOfBoundsException"},
        // On a block of unknown size the plugin cannot check: the stray write
        // lands beside the block, or in the inaccessible pages after it.
        BadInput{"WriteBeforeABlockOfUnknownSize", {kBrimtool3, "BitSet", "ptr:0000", "-8"}, 4,
                 "VornhaldBitwiseModule.BitSet(extends data as MemoryBlock,bit as Integer) "
                 "crashed (wrote outside MemoryBlock#1)"},
        BadInput{"WritePastABlockOfUnknownSize", {kBrimtool3, "BitSet", "ptr:0000", "1000000"}, 4,
                 "VornhaldBitwiseModule.BitSet(extends data as MemoryBlock,bit as Integer) "
                 "crashed (segmentation fault); an argument outside what it accepts, such as an "
                 "index past the end of a MemoryBlock?"},
        BadInput{"NoSuchFile", {"/nonexistent/VHBrimtool3.so"}, 3,
                 "cannot load /nonexistent/VHBrimtool3.so: no such file"},
        BadInput{"NotALibrary", {XOJO_HOST_SOURCE, "HiWord", "1"}, 3,
                 "cannot load " XOJO_HOST_SOURCE " as a plugin library: " XOJO_HOST_SOURCE
                 ": invalid ELF header"},
        BadInput{"NoPluginMain", {kNotAPlugin}, 3,
                 kNotAPlugin + " is not a Xojo plugin: it exports no REALPluginMain"},
        BadInput{"RegistersNothing", {kSilent}, 3,
                 "REALPluginMain of " + kSilent + " registered no module and no class"},
        BadInput{"NoStandInWindows", {kFixture, "Handle", "new"}, 1,
                 "argument 1 of Handle (w as Window): this plugin brings no stand-in windows; give "
                 "a window handle number"},
        BadInput{"TimeoutNotANumber", {"--timeout", "soon", kBrimtool3}, 2,
                 "--timeout takes a number of seconds (0 for no limit), not 'soon'"},
        BadInput{"TimeoutMissing", {"--timeout"}, 2,
                 "--timeout takes a number of seconds (0 for no limit), not ''"},
        BadInput{"UnknownOption", {"--verbose", kBrimtool3}, 2,
                 "unknown option --verbose (--help shows the usage)"},
        BadInput{"NoPlugin", {}, 2, "no plugin given (--help shows the usage)"},
        BadInput{"InteractiveWithArguments", {"-i", kBrimtool3, "HiWord"}, 2,
                 "interactive mode reads its calls from standard input, not arguments"}),
    [](const ::testing::TestParamInfo<BadInput> &p) { return p.param.what; });

TEST(XojoHostHelp, DocumentsUsageAndExitsZero) {
  Outcome r = Tool({"--help"});
  EXPECT_EQ(r.status, 0);
  // rfind with position 0 looks only at the start of the text, so this checks a prefix and leaves
  // the rest of the help free to change.
  EXPECT_EQ(r.out.rfind("usage: xojo-host", 0), 0u);
}

// The version is the one the root CMakeLists.txt gives the project.
TEST(XojoHostVersion, PrintsTheProjectVersion) {
  // The match holds iterators into the searched string, so the file's text needs a named variable
  // that lives as long as m is read.
  std::smatch m;
  std::string cmake = vhtest::ReadFile(VH_SOURCE_ROOT "/CMakeLists.txt");
  // The group takes digits and dots and stops at the first other character, so it captures the
  // bare version number. The ASSERT matters because m[1] has nothing to offer without a match.
  ASSERT_TRUE(std::regex_search(cmake, m, std::regex("project\\(VHBrimtool VERSION ([0-9.]+)")));
  Outcome r = Tool({"--version"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "xojo-host (VHBrimtool) " + m[1].str() + "\n");
}

// What the plugin asked of the host during a call, in order.
TEST(XojoHostTrace, ShowsTheHostCallsOfACall) {
  // 0x80 has only its top bit set, and that is bit 0, hence True. An "ask" line shows the plugin
  // looking up a host function by name, ahead of the call itself; Operator_Convert has none
  // because it is obtained through REALLoadObjectMethod. The exact comparison fixes the order too:
  // the block's pointer is fetched before its size, and the trace comes before the result on the
  // same stream.
  Outcome r = Tool({"--trace", kBrimtool3, "BitTst", "80", "0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "host: ask REALLoadObjectMethod\n"
            "host: REALLoadObjectMethod(MemoryBlock#1, \"Operator_Convert() As Ptr\")\n"
            "host: MemoryBlock#1.Operator_Convert()\n"
            "host: ask memoryBlockGetSize\n"
            "host: memoryBlockGetSize(MemoryBlock#1)\n"
            "True\n"
            "data = 80\n");
}

}  // namespace
