// The command-line host against plugins and files that end, hang or damage
// the process it loads them in, and against words holding bytes a terminal
// would act on: each gives one line on standard error and its documented
// status within a bounded time. Built for every target that runs xojo-host,
// so the ARM builds run it under qemu-user too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "run_process.h"

namespace {

using vhtest::Lines;
using vhtest::Outcome;

const std::string kTool = XOJO_HOST_PATH;
const std::string kFixture = FIXTURE_PLUGIN_PATH;
const std::string kHostile = HOSTILE_PLUGIN_PATH;

// The command that starts the tool: the tool itself, or an emulator and the
// tool ("qemu-arm|-L|/usr/arm-linux-gnueabihf" in the ARM builds).
std::vector<std::string> ToolCommand(const std::vector<std::string> &args) {
  std::vector<std::string> command;
  std::string runner = XOJO_HOST_RUNNER;
  for (size_t start = 0; start < runner.size();) {
    size_t end = runner.find('|', start);
    if (end == std::string::npos) end = runner.size();
    if (end > start) command.push_back(runner.substr(start, end - start));
    start = end + 1;
  }
  command.push_back(kTool);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

Outcome Tool(const std::vector<std::string> &args, const std::string &input = "") {
  return vhtest::RunProgram(ToolCommand(args), input);
}

pid_t Spawn(const std::vector<std::string> &args, posix_spawn_file_actions_t *actions) {
  std::vector<std::string> command = ToolCommand(args);
  std::vector<char *> argv;
  for (auto &a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) return 0;
  return pid;
}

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
  Outcome r = vhtest::RunProgram(ToolCommand(args), h.input, 20);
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

const std::string kNotAnInt16 = " is not an Int16 (16-bit whole number, decimal or 0x hex)";

INSTANTIATE_TEST_SUITE_P(
    Words, XojoHostContainment,
    ::testing::Values(
        Hostile{"HistoryWithJunk", {"-i", kFixture}, "Negate16 1\nNegate16 $1junk\n", 1,
                "argument 1 of Negate16 (v as Int16): '$1junk' is not a history reference ($ and "
                "a number)"},
        Hostile{"HistoryWithFraction", {"-i", kFixture}, "Negate16 1\nNegate16 $1.5\n", 1,
                "argument 1 of Negate16 (v as Int16): '$1.5' is not a history reference ($ and a "
                "number)"},
        Hostile{"ArgumentReferenceWithJunk", {kFixture, "Mix", "1", "0.5", "@1x", "0.25"}, "", 1,
                "argument 3 of Mix (b as Int32): '@1x' is not an argument reference (@ and a "
                "number)"},
        Hostile{"HistoryPastAnyNumber", {kFixture, "Negate16", "$99999999999999999999999"}, "", 1,
                "argument 1 of Negate16 (v as Int16): there is no $99999999999999999999999 "
                "(history has 0 values)"},
        Hostile{"NulInAWord", {"-i", kFixture}, std::string("Negate16 1\0" "2\n", 13), 1,
                "a NUL byte in '1\\x002'; words cannot hold NUL bytes"},
        Hostile{"NulInAQuotedWord", {"-i", kFixture}, std::string("Echo \"a\0b\"\n", 11), 1,
                "a NUL byte in '\"a\\x00b\"'; words cannot hold NUL bytes"},
        Hostile{"ControlCharacters", {kFixture, "Negate16", "\x1B[2J\r\xC2\x9B\xFF\\"}, "", 1,
                "argument 1 of Negate16 (v as Int16): '\\x1B[2J\\x0D\\xC2\\x9B\\xFF\\\\'" +
                    kNotAnInt16},
        Hostile{"ControlCharactersInAName", {kFixture, "Neg\nate16", "1"}, "", 1,
                "unknown member 'Neg\\x0Aate16' (list shows the members)"},
        Hostile{"LongWord", {kFixture, "Negate16", std::string(100000, '7') + "\x01"}, "", 1,
                "argument 1 of Negate16 (v as Int16): '" + std::string(80, '7') + "...'" +
                    kNotAnInt16}),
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
TEST(XojoHostContainmentProcess, TheLimitDoesNotCountTheWaitForInput) {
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
  pid_t pid = Spawn({"--timeout", "1", "-i", kFixture}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_NE(pid, 0);
  close(in[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  const char line[] = "Negate16 5\n";
  ASSERT_EQ(write(in[1], line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(vhtest::ReadFile(out), "$1 = -5\n");
  std::remove(out.c_str());
  rmdir(dir);
}

// The plugin's process ends with the host's: killing the host (as a build
// server's own time limit would) leaves no endless call running.
TEST(XojoHostContainmentProcess, ThePluginsProcessEndsWithTheHost) {
  pid_t pid = Spawn({"--timeout", "0", kHostile, "Spin"}, nullptr);
  ASSERT_NE(pid, 0);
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

}  // namespace
