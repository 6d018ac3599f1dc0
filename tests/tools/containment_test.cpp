// The command-line host against plugins and files that end, hang or damage
// the process it loads them in, and against words holding bytes a terminal
// would act on: each gives one line on standard error and its documented
// status within a bounded time. Built for every target that runs xojo-host,
// so the ARM builds run it under qemu-user too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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
const std::string kGarish = GARISH_PLUGIN_PATH;
const std::string kCrowd = CROWD_PLUGIN_PATH;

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
                "Hostile.ThrowInt() threw a C++ exception of type int"},
        Hostile{"ClosesStandardOutput", {kHostile, "CloseStdout"}, "", 6,
                "cannot write to standard output: it is closed (after Hostile.CloseStdout() as "
                "Int32)"},
        Hostile{"ReturnsAStringTheHostNeverMade", {kHostile, "ForgedString"}, "", 4,
                "Hostile.ForgedString() as String returned an invalid string handle (*"},
        // The pointer kept from the first call writes beside a block the
        // second call was not given: closed for writing, it faults there.
        Hostile{"WritesThroughAKeptPointer", {"-i", kHostile}, "Keep 0000\nScribble\n", 4,
                "Hostile.Scribble() crashed (segmentation fault)" + kCallFaultHint}),
    [](const ::testing::TestParamInfo<Hostile> &p) { return p.param.what; });

INSTANTIATE_TEST_SUITE_P(
    AfterTheCalls, XojoHostContainment,
    ::testing::Values(
        Hostile{"UnloadNeverReturns", {"--timeout", "1", kHostile, "HangAtUnload"}, "", 4,
                "unloading " + kHostile + " did not finish within 1 second (--timeout)"}),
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
                    kNotAnInt16},
        Hostile{"ArgumentsPastTheLimit",
                {kFixture, "Echo", std::string(120000, 'a'), std::string(120000, 'a'),
                 std::string(120000, 'a'), std::string(120000, 'a'), std::string(120000, 'a'),
                 std::string(120000, 'a'), std::string(120000, 'a'), std::string(120000, 'a'),
                 std::string(120000, 'a')},
                "", 1, "the call's arguments hold 1080013 bytes; they may hold 1048576 together"},
        Hostile{"LinePastTheLimit", {"-i", kFixture},
                std::string(1048577, 'x') + "\nNegate16 1\n", 1,
                "line 1 is longer than 1048576 bytes, the most a line may hold"}),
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

// Runs the tool with its standard output on a pipe, as out=$(xojo-host ...)
// does: what it wrote until the pipe's last writer closed it (or `limit`
// seconds passed), whether that happened, and how the tool ended.
struct PipedRun {
  std::string out;
  bool closed = false;
  int status = -1;
  std::string err;
};

PipedRun RunPiped(const std::vector<std::string> &args, int limit, bool read = true,
                  const std::string &input = "") {
  PipedRun run;
  char dir[] = "/tmp/vh-piped-XXXXXX";
  if (!mkdtemp(dir)) return run;
  std::string in = std::string(dir) + "/in", err = std::string(dir) + "/err";
  std::ofstream(in, std::ios::binary) << input;
  int out[2];
  if (pipe(out) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = Spawn(args, &actions);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  while (pid && std::chrono::steady_clock::now() < deadline) {
    if (!read) {
      if (waitpid(pid, &run.status, WNOHANG) == pid) {
        run.closed = true;
        pid = 0;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    char buffer[4096];
    ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      run.out.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      run.closed = true;
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  close(out[0]);
  if (pid) {
    if (waitpid(pid, &run.status, WNOHANG) != pid) {
      kill(pid, SIGKILL);
      waitpid(pid, &run.status, 0);
    }
  }
  run.status = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : 128 + WTERMSIG(run.status);
  run.err = vhtest::ReadFile(err);
  std::remove(in.c_str());
  std::remove(err.c_str());
  rmdir(dir);
  return run;
}

bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  return static_cast<bool>(stat >> pidText >> name >> state) && state != "Z";
}

// A helper the plugin forks ends with the tool, and so lets go of its
// output: one in the session's process group, and one in a session of its
// own, which a process group's end would miss. (qemu-user refuses to make
// the tool a subreaper; the tool ends the session's process group there,
// which the first helper shows.)
TEST(XojoHostContainmentProcess, ThePluginsHelpersEndWithTheSession) {
  const bool emulated = !std::string(XOJO_HOST_RUNNER).empty();
  for (const char *ownSession : {"False", "True"}) {
    if (emulated && std::string(ownSession) == "True") continue;
    SCOPED_TRACE(std::string("in a session of its own: ") + ownSession);
    PipedRun run = RunPiped({kHostile, "StartHelper", ownSession}, 10);
    EXPECT_TRUE(run.closed) << "the output stayed open";
    EXPECT_EQ(run.status, 0) << run.err;
    pid_t helper = static_cast<pid_t>(std::atol(run.out.c_str()));
    ASSERT_GT(helper, 0) << run.out;
    EXPECT_FALSE(Running(helper));
    if (Running(helper)) kill(helper, SIGKILL);
  }
}

// The tool in -i mode with its standard input and output on pipes, line by
// line, as a test drives it (its error lines are not kept).
class LiveSession {
 public:
  explicit LiveSession(const std::vector<std::string> &args) {
    int in[2], out[2];
    if (pipe(in) != 0) return;
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_ = Spawn(args, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~LiveSession() {
    CloseInput();
    if (output_ >= 0) close(output_);
    if (pid_ && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  LiveSession(const LiveSession &) = delete;
  LiveSession &operator=(const LiveSession &) = delete;

  pid_t pid() const { return pid_; }
  bool Send(const std::string &line) {
    return write(input_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }
  void CloseInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }
  // The next line of output without its end; empty after 20 s without one.
  std::string ReadLine() {
    std::string line;
    char c;
    while (line.size() < 4096 && ReadByte(&c) && c != '\n') line += c;
    return line;
  }
  // How the tool ended (its wait status), or -1 when it still runs after
  // `seconds`.
  int Wait(int seconds) {
    int status = 0;
    for (int waited = 0; waited < seconds * 100; ++waited) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  bool ReadByte(char *c) {
    pollfd p{output_, POLLIN, 0};
    return poll(&p, 1, 20000) == 1 && read(output_, c, 1) == 1;
  }
  pid_t pid_ = 0;
  int input_ = -1;
  int output_ = -1;
};

// The processes `parent` has that have ended and wait to be reaped.
int Zombies(pid_t parent) {
  std::ifstream list("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                     "/children");
  int zombies = 0;
  for (pid_t child = 0; list >> child;) {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string pidText, name, state;
    if (stat >> pidText >> name >> state && state == "Z") ++zombies;
  }
  return zombies;
}

// A plugin's helper forks a chain of short-lived processes (2,000 in all;
// each ends as soon as it has forked the next one, so each is an orphan of
// the tool, their subreaper, when it ends). The tool reaps them during the
// session, not only at its end: none is left waiting once the chain is
// over. And a chain still going when the session ends leaves the session's
// own status to the tool.
TEST(XojoHostContainmentProcess, OrphansAreReapedDuringTheSession) {
  if (!std::string(XOJO_HOST_RUNNER).empty()) {
    GTEST_SKIP() << "qemu-user refuses to make the tool a subreaper";
  }
  LiveSession tool({"--timeout", "0", "-i", kHostile});
  ASSERT_NE(tool.pid(), 0);
  ASSERT_TRUE(tool.Send("ForkChain 2000 True\n"));
  ASSERT_EQ(tool.ReadLine(), "$1 = 2000");
  int zombies = Zombies(tool.pid());
  for (int i = 0; i < 500 && zombies > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    zombies = Zombies(tool.pid());
  }
  EXPECT_EQ(zombies, 0) << "ended processes still waiting 5 s after the chain";
  // A bad line: the session's own status is 1.
  ASSERT_TRUE(tool.Send("ForkChain 2000 False\nNoSuch\n"));
  ASSERT_EQ(tool.ReadLine(), "$2 = 2000");
  tool.CloseInput();
  const int status = tool.Wait(20);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
}

// A signal that ends the tool (SIGTERM from `timeout` or a service manager,
// a terminal's SIGHUP, SIGINT and SIGQUIT) ends the session and every
// process the plugin started, even one in a session of its own, as a normal
// end does; then the tool ends by that signal. (Under qemu-user the tool
// ends the session's process group instead, which a helper in a session of
// its own leaves.)
class XojoHostEndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(XojoHostEndingSignal, EndsTheSessionAndThePluginsProcesses) {
  const bool emulated = !std::string(XOJO_HOST_RUNNER).empty();
  LiveSession tool({"--timeout", "0", "-i", kHostile});
  ASSERT_NE(tool.pid(), 0);
  ASSERT_TRUE(tool.Send(emulated ? "StartHelper False\n" : "StartHelper True\n"));
  const std::string line = tool.ReadLine();
  ASSERT_EQ(line.substr(0, 5), "$1 = ") << line;
  const pid_t helper = static_cast<pid_t>(std::atol(line.c_str() + 5));
  ASSERT_GT(helper, 0);
  pid_t session = 0;
  std::ifstream("/proc/" + std::to_string(tool.pid()) + "/task/" + std::to_string(tool.pid()) +
                "/children") >> session;
  ASSERT_NE(session, 0);
  // In the middle of a call that never returns.
  ASSERT_TRUE(tool.Send("Spin\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(tool.pid(), GetParam());
  const int status = tool.Wait(20);
  ASSERT_NE(status, -1) << "still running 20 s after the signal";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << "wait status " << status;
  EXPECT_FALSE(Running(session));
  EXPECT_FALSE(Running(helper));
  if (Running(helper)) kill(helper, SIGKILL);
  if (Running(session)) kill(session, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Signals, XojoHostEndingSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const ::testing::TestParamInfo<int> &p) {
                           return std::string("SIG") + sigabbrev_np(p.param);
                         });

// A signal the tool was started with ignored (nohup, a background job of a
// script) stays ignored: the session goes on, and ends as usual.
TEST(XojoHostContainmentProcess, AnIgnoredHangupLetsTheSessionGoOn) {
  signal(SIGHUP, SIG_IGN);
  LiveSession tool({"--timeout", "0", "-i", kFixture});
  signal(SIGHUP, SIG_DFL);
  ASSERT_NE(tool.pid(), 0);
  ASSERT_TRUE(tool.Send("Negate16 5\n"));
  ASSERT_EQ(tool.ReadLine(), "$1 = -5");
  kill(tool.pid(), SIGHUP);
  ASSERT_TRUE(tool.Send("Negate16 6\n"));
  EXPECT_EQ(tool.ReadLine(), "$2 = -6");
  tool.CloseInput();
  const int status = tool.Wait(20);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// A reader that stops reading holds the tool's printing, which counts
// against the limit like any stage.
TEST(XojoHostContainmentProcess, OutputNoOneReadsEndsAtTheLimit) {
  std::string input;
  for (int i = 0; i < 100; ++i) input += "help\n";
  PipedRun run = RunPiped({"--timeout", "1", "-i", kFixture}, 20, false, input);
  ASSERT_TRUE(run.closed) << "still running after 20 s";
  EXPECT_EQ(run.status, 6);
  EXPECT_EQ(run.err,
            "xojo-host: error: writing to standard output did not finish within 1 second "
            "(--timeout)\n");
}

// Plugin threads that hold stdio's locks on standard output and standard
// error stop neither the tool's output nor its error lines.
TEST(XojoHostContainmentProcess, HeldStdioLocksStopNothing) {
  Outcome r = vhtest::RunProgram(ToolCommand({"--timeout", "2", "-i", kHostile}),
                                 "HoldStdout\nHoldStderr\nNoSuch\nHoldStdout\n", 20);
  // The second HoldStdout waits for the lock the first one holds: the only
  // stage that runs out of time.
  ASSERT_FALSE(r.killed);
  EXPECT_EQ(r.out, "$1 = 1\n$2 = 1\n");
  EXPECT_EQ(r.err,
            "xojo-host: error: unknown member 'NoSuch' (list shows the members)\n"
            "xojo-host: error: Hostile.HoldStdout() as Int32 did not finish within 2 seconds "
            "(--timeout)\n");
  EXPECT_EQ(r.status, 4);
}

// A thread that crashes as its call returns, or just as the library is
// unloaded at the session's end, over delays that land the crash before,
// during and after the session's last steps: the crash is reported, with
// status 4 and one line, unless the process had ended before it came (then
// the run is a plain success). Never an unexplained status.
TEST(XojoHostContainmentProcess, ACrashAfterTheCallIsNeverLost) {
  struct Way {
    const char *member;
    std::vector<int> delays;  // microseconds
  };
  int crashed = 0, clean = 0;
  const Way ways[] = {{"CrashSoon", {0, 300, 1000}}, {"CrashAtUnload", {0, 25, 50, 100, 200, 300}}};
  for (const Way &way : ways) {
    for (int delay : way.delays) {
      for (int run = 0; run < 4; ++run) {
        Outcome r = Tool({kHostile, way.member, std::to_string(delay)});
        SCOPED_TRACE(std::string(way.member) + " " + std::to_string(delay) + " us, run " +
                     std::to_string(run));
        if (r.status == 0) {
          ++clean;
          EXPECT_EQ(r.out, "1\n");
          EXPECT_EQ(r.err, "");
          continue;
        }
        ++crashed;
        EXPECT_EQ(r.status, 4) << r.err;
        ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find("crashed (segmentation fault)"), std::string::npos) << r.err;
      }
    }
  }
  EXPECT_GT(crashed, 0);
  RecordProperty("crashed", crashed);
  RecordProperty("ended first", clean);
}

// Names, declaration lines and --trace lines are the plugin's text: bytes a
// terminal acts on, and line ends that would forge lines, come out escaped.
TEST(XojoHostContainmentText, PluginTextIsEscaped) {
  Outcome list = Tool({kGarish});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out,
            "module Garish\\x1B[31m\\x07\\xFF\\x0Amodule Forged (2 methods)\n"
            "  Ask() as Int32\n"
            "  Plain\\x1B]0;title\\x07() as Int32\\x0D\\x0Aforged\n");
  Outcome trace = Tool({"--trace", kGarish, "Ask"});
  EXPECT_EQ(trace.status, 0) << trace.err;
  EXPECT_EQ(trace.out, "host: ask \\x1B[2J\\x07\\xFF\\x0Ahost: forged\n1\n");
}

// 40,000 modules: the tool's own cataloguing is linear and never counted
// against the plugin's start.
TEST(XojoHostContainmentText, FortyThousandModules) {
  Outcome r = Tool({"--timeout", "5", kCrowd, "Crowd39999.Get"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "40000\n");
}

#if defined(__SANITIZE_ADDRESS__)
#define VH_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VH_UNDER_ASAN 1
#endif
#endif

// A 300 MB line in a process limited to 1 GiB of address space: the tool
// never holds more of it than the limit of a line, says so, and goes on.
TEST(XojoHostContainmentProcess, AnOverlongLineUnderAMemoryLimit) {
#if defined(VH_UNDER_ASAN)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
  if (!std::string(XOJO_HOST_RUNNER).empty()) GTEST_SKIP() << "under an emulator";
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  char dir[] = "/tmp/vh-long-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string out = std::string(dir) + "/out", err = std::string(dir) + "/err";
  std::vector<std::string> command = ToolCommand({"-i", kFixture});
  std::vector<char *> argv;
  for (auto &a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = fork();
  if (pid == 0) {
    rlimit limit{size_t(1) << 30, size_t(1) << 30};
    setrlimit(RLIMIT_AS, &limit);
    dup2(in[0], 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    close(in[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(outFd);
  close(errFd);
  signal(SIGPIPE, SIG_IGN);
  std::string chunk(1 << 20, 'A');
  bool written = true;
  for (int i = 0; i < 300 && written; ++i) {
    written = write(in[1], chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
  }
  const char rest[] = "\nNegate16 5\n";
  if (written) written = write(in[1], rest, sizeof rest - 1) == static_cast<ssize_t>(sizeof rest - 1);
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(written) << "the tool stopped reading";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(vhtest::ReadFile(out), "$1 = -5\n");
  EXPECT_EQ(vhtest::ReadFile(err),
            "xojo-host: error: line 1 is longer than 1048576 bytes, the most a line may hold\n");
  std::remove(out.c_str());
  std::remove(err.c_str());
  rmdir(dir);
}

}  // namespace
