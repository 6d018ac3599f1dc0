// The command-line host run as a program: listing, calls with each kind of
// argument and result, interactive mode, and a one-line error with its own
// exit status for every kind of bad input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "run_process.h"
#include "standin_host.h"

namespace {

using vhtest::Lines;
using vhtest::Outcome;

const std::string kTool = XOJO_HOST_PATH;
const std::string kBrimtool3 = BRIMTOOL3_PATH;
const std::string kFixture = FIXTURE_PLUGIN_PATH;

Outcome Tool(std::vector<std::string> args, const std::string &input = "") {
  args.insert(args.begin(), kTool);
  return vhtest::RunProgram(args, input);
}

// The listing shows every declaration line the plugin registers, exactly as
// the stand-in host received it, under its module or class.
TEST(XojoHostListing, ShowsEveryRegisteredDeclarationLineOfVHBrimtool3) {
  standin::Host &host = standin::Host::Get();
  host.Reset();
  std::vector<std::string> expected;
  {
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
  ASSERT_EQ(expected.size(), 22u);

  Outcome r = Tool({kBrimtool3});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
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
  EXPECT_NE(r.out.find("class FixtureClass (1 shared property, 1 method)\n"
                       "  Label as String\n"
                       "  InstanceOnly() as Integer\n"),
            std::string::npos)
      << r.out;
}

struct Call {
  std::string plugin;
  std::vector<std::string> args;
  std::string out;
};

void PrintTo(const Call &c, std::ostream *os) {
  for (const auto &a : c.args) *os << a << ' ';
}

class XojoHostCall : public ::testing::TestWithParam<Call> {};

TEST_P(XojoHostCall, PrintsResultAndBlocks) {
  const Call &c = GetParam();
  std::vector<std::string> args = c.args;
  args.insert(args.begin(), c.plugin);
  Outcome r = Tool(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, c.out);
}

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
        // One block as source and destination.
        Call{kBrimtool3, {"CopyBitsTo", "A53C0F", "0", "0", "@1", "0", "3", "16"},
             "src = B6 DB 6F\n"},
        Call{kBrimtool3, {"CompareBits", "AB", "0", "0", "AF", "0", "0", "8"},
             "False\nblockA = AB\nblockB = AF\n"},
        Call{kBrimtool3, {"DoubleClickTime"}, "31\n"}));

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

// Interactive mode: one call per line, a numbered history whose values pass
// on (the same block, a string), errors reported line by line without ending
// the session, and exit status 1 when any line failed.
TEST(XojoHostInteractive, KeepsHistoryAndGoesOnAfterErrors) {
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
  EXPECT_EQ(Lines(r.err),
            (std::vector<std::string>{
                "xojo-host: error: unknown member 'Nope' (list shows the members)",
                "xojo-host: error: argument 1 of BitTst (extends data as MemoryBlock): $1: it is "
                "an Int32, not a MemoryBlock"}));
}

TEST(XojoHostInteractive, AssignsAndReadsASharedProperty) {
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
  std::string what;
  std::vector<std::string> args;
  int status;
  std::string error;  // the one line on standard error, without the prefix
};

void PrintTo(const BadInput &b, std::ostream *os) { *os << b.what; }

class XojoHostBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(XojoHostBadInput, OneLineErrorAndItsExitStatus) {
  const BadInput &b = GetParam();
  Outcome r = Tool(b.args);
  EXPECT_EQ(r.status, b.status) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "xojo-host: error: " + b.error + "\n");
}

const std::string kNotAPlugin = NOT_A_PLUGIN_PATH;
const std::string kSilent = SILENT_PLUGIN_PATH;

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
        BadInput{"NilBlock", {kBrimtool3, "BitTst", "nil", "1"}, 1,
                 "argument 1 of BitTst (extends data as MemoryBlock): 'nil' is not a MemoryBlock "
                 "in hex bytes: 'n' is not a hex digit"},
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

// Whatever a plugin or a file does to the process, and whatever bytes a word
// holds: one line on standard error, the documented status, and a bounded
// time (the run is killed, and the case fails, after 20 s).
struct Hostile {
  std::string what;
  std::vector<std::string> args;  // "{file}" stands for the file `make` prepares
  std::string input;
  int status;
  // The line on standard error without the prefix, with "{file}"; a line
  // ending in "*" only has to start with what comes before.
  std::string error;
  std::function<void(const std::string &file)> make = nullptr;
};

void PrintTo(const Hostile &h, std::ostream *os) { *os << h.what; }

std::string Replaced(std::string text, const std::string &file) {
  for (size_t at; (at = text.find("{file}")) != std::string::npos;) text.replace(at, 6, file);
  return text;
}

void WriteBytes(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The first 4 KiB of a real plugin: its headers, but none of the code and
// data they promise.
void TruncatedLibrary(const std::string &file) {
  WriteBytes(file, vhtest::ReadFile(kFixture).substr(0, 4096));
}

void RandomBytes(const std::string &file) {
  std::mt19937 random(20261214);
  std::string bytes(64 * 1024, '\0');
  for (char &c : bytes) c = static_cast<char>(random());
  WriteBytes(file, bytes);
}

class XojoHostContainment : public ::testing::TestWithParam<Hostile> {};

TEST_P(XojoHostContainment, OneLineAndItsStatusInBoundedTime) {
  const Hostile &h = GetParam();
  char dir[] = "/tmp/vh-hostile-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/plugin.so";
  if (h.make) h.make(file);
  std::vector<std::string> args;
  for (const auto &a : h.args) args.push_back(Replaced(a, file));
  args.insert(args.begin(), kTool);
  Outcome r = vhtest::RunProgram(args, h.input, 20);
  std::remove(file.c_str());
  rmdir(dir);

  ASSERT_FALSE(r.killed) << "still running after 20 s";
  EXPECT_EQ(r.status, h.status) << r.err;
  std::vector<std::string> lines = Lines(r.err);
  ASSERT_EQ(lines.size(), 1u) << r.err;
  EXPECT_EQ(r.err.back(), '\n');
  std::string expected = "xojo-host: error: " + Replaced(h.error, file);
  if (!expected.empty() && expected.back() == '*') {
    expected.pop_back();
    EXPECT_EQ(lines[0].substr(0, expected.size()), expected);
  } else {
    EXPECT_EQ(lines[0], expected);
  }
}

const std::string kHostile = HOSTILE_PLUGIN_PATH;
const std::string kCallFaultHint =
    "; an argument outside what it accepts, such as an index past the end of a MemoryBlock?";

INSTANTIATE_TEST_SUITE_P(
    InACall, XojoHostContainment,
    ::testing::Values(
        Hostile{"Abort", {kHostile, "Abort"}, "", 4, "Hostile.Abort() aborted"},
        Hostile{"StdException", {kHostile, "Throw"}, "", 4,
                "Hostile.Throw() threw a C++ exception (std::runtime_error: the plugin gave up)"},
        Hostile{"OtherException", {kHostile, "ThrowInt"}, "", 4,
                "Hostile.ThrowInt() threw a C++ exception of type int"},
        Hostile{"ExitWithZero", {kHostile, "Exit", "0"}, "", 4,
                "Hostile.Exit(status as Int32) ended the process (exit status 0)"},
        Hostile{"QuickExit", {kHostile, "QuickExit", "3"}, "", 4,
                "Hostile.QuickExit(status as Int32) ended the process (exit status 3)"},
        Hostile{"EndlessLoop", {"--timeout", "1", kHostile, "Spin"}, "", 4,
                "Hostile.Spin() did not finish within 1 second (--timeout)"},
        Hostile{"Segfault", {kFixture, "Fault"}, "", 4,
                "ToolFixture.Fault() crashed (segmentation fault)" + kCallFaultHint},
        Hostile{"StackOverflow", {kHostile, "Recurse", "0"}, "", 4,
                "Hostile.Recurse(depth as Integer) as Integer crashed (segmentation fault)" +
                    kCallFaultHint},
        Hostile{"InteractiveEndsAtTheException", {"-i", kHostile}, "ThrowInt\nAbort\n", 4,
                "Hostile.ThrowInt() threw a C++ exception of type int"}),
    [](const ::testing::TestParamInfo<Hostile> &p) { return p.param.what; });

INSTANTIATE_TEST_SUITE_P(
    WhileLoading, XojoHostContainment,
    ::testing::Values(
        Hostile{"FaultingStaticConstructor", {CTOR_FAULT_PLUGIN_PATH}, "", 3,
                "cannot load " CTOR_FAULT_PLUGIN_PATH ": loading it crashed (segmentation fault)"},
        Hostile{"EndlessStaticConstructor", {"--timeout", "0.5", CTOR_HANG_PLUGIN_PATH}, "", 3,
                "cannot load " CTOR_HANG_PLUGIN_PATH
                ": loading it did not finish within 0.5 seconds (--timeout)"},
        Hostile{"PluginMainAborts", {MAIN_ABORT_PLUGIN_PATH}, "", 3,
                "REALPluginMain of " MAIN_ABORT_PLUGIN_PATH " aborted"},
        Hostile{"PluginMainThrows", {MAIN_THROW_PLUGIN_PATH}, "", 3,
                "REALPluginMain of " MAIN_THROW_PLUGIN_PATH
                " threw a C++ exception (std::logic_error: no start today)"},
        Hostile{"TruncatedLibrary", {"{file}", "Echo", "x"}, "", 3, "cannot load {file}*",
                TruncatedLibrary},
        Hostile{"RandomBytes", {"{file}"}, "", 3, "cannot load {file} as a plugin library: *",
                RandomBytes},
        Hostile{"Fifo", {"{file}"}, "", 3, "cannot load {file}: it is a FIFO, not a library file",
                [](const std::string &file) { mkfifo(file.c_str(), 0600); }},
        Hostile{"Directory", {"{file}"}, "", 3,
                "cannot load {file}: it is a directory, not a library file",
                [](const std::string &file) { mkdir(file.c_str(), 0700); }},
        Hostile{"Device", {"/dev/zero"}, "", 3,
                "cannot load /dev/zero: it is a character device, not a library file"}),
    [](const ::testing::TestParamInfo<Hostile> &p) { return p.param.what; });

const std::string kNotAnInt32 = " is not an Int32 (32-bit whole number, decimal or 0x hex)";

INSTANTIATE_TEST_SUITE_P(
    Words, XojoHostContainment,
    ::testing::Values(
        Hostile{"HistoryWithJunk", {"-i", kBrimtool3}, "Endian32Swap 1\nHiWord $1junk\n", 1,
                "argument 1 of HiWord (value as Int32): '$1junk' is not a history reference ($ "
                "and a number)"},
        Hostile{"HistoryWithFraction", {"-i", kBrimtool3}, "Endian32Swap 1\nHiWord $1.5\n", 1,
                "argument 1 of HiWord (value as Int32): '$1.5' is not a history reference ($ and "
                "a number)"},
        Hostile{"BlockReferenceWithJunk",
                {kBrimtool3, "CopyBitsTo", "A5", "0", "0", "@1x", "0", "3", "4"}, "", 1,
                "argument 4 of CopyBitsTo (dest as MemoryBlock): '@1x' is not an argument "
                "reference (@ and a number)"},
        Hostile{"HistoryPastAnyNumber", {kBrimtool3, "HiWord", "$99999999999999999999999"}, "", 1,
                "argument 1 of HiWord (value as Int32): there is no $99999999999999999999999 "
                "(history has 0 values)"},
        Hostile{"NulInAWord", {"-i", kBrimtool3}, std::string("HiWord 1\0" "2\n", 11), 1,
                "a NUL byte in '1\\x002'; words cannot hold NUL bytes"},
        Hostile{"NulInAQuotedWord", {"-i", kFixture}, std::string("Echo \"a\0b\"\n", 11), 1,
                "a NUL byte in '\"a\\x00b\"'; words cannot hold NUL bytes"},
        Hostile{"ControlCharacters", {kBrimtool3, "HiWord", "\x1B[2J\r\x9B\\"}, "", 1,
                "argument 1 of HiWord (value as Int32): '\\x1B[2J\\x0D\\x9B\\\\'" + kNotAnInt32},
        Hostile{"ControlCharactersInAName", {kBrimtool3, "Hi\nWord", "1"}, "", 1,
                "unknown member 'Hi\\x0AWord' (list shows the members)"},
        Hostile{"LongWord", {kBrimtool3, "HiWord", std::string(100000, '7') + "\x01"}, "", 1,
                "argument 1 of HiWord (value as Int32): '" + std::string(80, '7') + "...'" +
                    kNotAnInt32}),
    [](const ::testing::TestParamInfo<Hostile> &p) { return p.param.what; });

// The session's own lines before a fault stay, in order, before the one
// error line, and the session ends there.
TEST(XojoHostContainmentInteractive, KeepsWhatWasPrintedAndStopsAtTheFault) {
  Outcome r = Tool({"-i", kFixture}, "Echo a\nFault\nEcho b\n");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "$1 = \"a\" (UTF-8)\n");
  EXPECT_EQ(r.err, "xojo-host: error: ToolFixture.Fault() crashed (segmentation fault)" +
                       kCallFaultHint + "\n");
}

// The limit counts plugin code only: a session that waits for input longer
// than the limit goes on.
TEST(XojoHostContainmentInteractive, TheLimitDoesNotCountTheWaitForInput) {
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  char dir[] = "/tmp/vh-wait-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string out = std::string(dir) + "/out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv = {kTool, "--timeout", "0.2", "-i", kBrimtool3};
  std::vector<char *> args;
  for (auto &a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, kTool.c_str(), &actions, nullptr, args.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const char line[] = "HiWord 65536\n";
  ASSERT_EQ(write(in[1], line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(vhtest::ReadFile(out), "$1 = 1\n");
  std::remove(out.c_str());
  rmdir(dir);
}

// The plugin's process ends with the host's: killing the host (as a build
// server's own time limit would) leaves no endless call running.
TEST(XojoHostContainmentProcess, ThePluginsProcessEndsWithTheHost) {
  std::vector<std::string> argv = {kTool, "--timeout", "0", kHostile, "Spin"};
  std::vector<char *> args;
  for (auto &a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, kTool.c_str(), nullptr, nullptr, args.data(), environ), 0);
  std::string children = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  pid_t child = 0;
  for (int i = 0; i < 2000 && child == 0; ++i) {
    std::ifstream(children) >> child;
    if (child == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(child, 0) << "no session process";
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // Gone, or a zombie waiting for a reaper that is not its parent.
  auto running = [&] {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string pidText, name, state;
    return static_cast<bool>(stat >> pidText >> name >> state) && state != "Z";
  };
  for (int i = 0; i < 1000 && running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(running());
  if (running()) kill(child, SIGKILL);
}

TEST(XojoHostHelp, DocumentsUsageAndExitsZero) {
  Outcome r = Tool({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: xojo-host", 0), 0u);
}

// What the plugin asked of the host during a call, in order.
TEST(XojoHostTrace, ShowsTheHostCallsOfACall) {
  Outcome r = Tool({"--trace", kBrimtool3, "BitTst", "80", "0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "host: ask REALLoadObjectMethod\n"
            "host: REALLoadObjectMethod(MemoryBlock#1, \"Operator_Convert() As Ptr\")\n"
            "host: MemoryBlock#1.Operator_Convert()\n"
            "True\n"
            "data = 80\n");
}

}  // namespace
