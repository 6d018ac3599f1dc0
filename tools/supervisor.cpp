#include "supervisor.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>
#include <vector>

#include "session.h"
#include "values.h"

namespace xojohost {
namespace {

// A failed write to standard output whose file is no longer the one the
// session started with.
constexpr int kOutputReplaced = -1;

// What the child tells the parent, in memory both share. The child writes
// `what` and `startMs` before it publishes a new entry (`entries`, then
// `stage`); the parent reads `what` only once the child has ended.
struct Report {
  std::atomic<uint32_t> stage{static_cast<uint32_t>(Stage::Tool)};
  std::atomic<uint32_t> entries{0};   // stages entered so far
  std::atomic<uint32_t> startMs{0};   // when the latest stage was entered
  std::atomic<int> signal{0};         // a fatal signal the child caught
  std::atomic<bool> uncaught{false};  // std::terminate ran (an exception nobody caught)
  std::atomic<int> outputError{0};    // errno of a failed write to standard output
  std::atomic<bool> finished{false};  // the session returned `status`
  std::atomic<int> status{0};
  // The plugin code that ran last, and the stage it ran in.
  std::atomic<uint32_t> whatStage{static_cast<uint32_t>(Stage::Tool)};
  char what[1024] = "";
};

Report *gReport = nullptr;
alignas(16) char gAltStack[1 << 16];

// Standard output as the session found it, to notice a plugin closing or
// replacing it.
struct OutputIdentity {
  bool open = false;
  dev_t device = 0;
  ino_t inode = 0;
} gOutput;

uint32_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000u +
                               static_cast<uint64_t>(t.tv_nsec) / 1000000u);
}

bool Timed(Stage s) {
  return s == Stage::Loading || s == Stage::Starting || s == Stage::Calling ||
         s == Stage::Printing || s == Stage::Unloading;
}

// The signals that would end the child with a core dump (and, under
// qemu-user, a line of qemu's own on standard error): the child notes which
// one came and ends quietly; the parent reports it.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kCaughtSignalExit = 125;

extern "C" void OnFatalSignal(int sig) {
  gReport->signal.store(sig);
  _exit(kCaughtSignalExit);
}

void OnTerminate() {
  gReport->uncaught.store(true);
  std::abort();
}

void PrepareChild(pid_t parent) {
  // The session ends with the parent, whatever ends the parent.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(kExitCrashed);
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  stack_t ss{};
  ss.ss_sp = gAltStack;
  ss.ss_size = sizeof gAltStack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = OnFatalSignal;
  sa.sa_flags = SA_ONSTACK;
  sigfillset(&sa.sa_mask);
  for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
  std::set_terminate(OnTerminate);
  struct stat st {};
  if (fstat(1, &st) == 0) gOutput = {true, st.st_dev, st.st_ino};
}

std::string SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "segmentation fault";
    case SIGBUS: return "bus error";
    case SIGFPE: return "arithmetic fault";
    case SIGILL: return "illegal instruction";
    default: break;
  }
  const char *abbrev = sigabbrev_np(sig);
  return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(sig);
}

std::string Seconds(uint32_t ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", ms / 1000.0);
  return std::string(buf) + (ms == 1000 ? " second" : " seconds");
}

// How the child ended, as the end of a sentence whose subject is what ran.
struct Ending {
  int signal = 0;      // ended by this signal
  int exitStatus = -1; // or ended with this status, unasked
  bool uncaught = false;
  bool timedOut = false;
};

bool IsFault(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

std::string Verb(const Ending &e, uint32_t limitMs) {
  if (e.timedOut) return "did not finish within " + Seconds(limitMs) + " (--timeout)";
  if (e.signal == SIGABRT) return e.uncaught ? "aborted (an uncaught C++ exception)" : "aborted";
  if (IsFault(e.signal)) return "crashed (" + SignalName(e.signal) + ")";
  if (e.signal) return "was ended by " + SignalName(e.signal);
  return "ended the process (exit status " + std::to_string(e.exitStatus) + ")";
}

// The plugin code that ran last, as the end of "after ...".
std::string LastPluginCode(Stage stage, const std::string &what) {
  switch (stage) {
    case Stage::Loading: return "loading " + what;
    case Stage::Starting: return "REALPluginMain of " + what;
    case Stage::Unloading: return "unloading " + what;
    default: return what;
  }
}

int Tell(Stage stage, Stage whatStage, const std::string &what, const Ending &e,
         uint32_t limitMs) {
  std::string verb = Verb(e, limitMs);
  std::string line;
  int status = kExitCrashed;
  switch (stage) {
    case Stage::Loading:
      line = "cannot load " + what + ": loading it " + verb;
      status = kExitBadPlugin;
      break;
    case Stage::Starting:
      line = "REALPluginMain of " + what + " " + verb;
      status = kExitBadPlugin;
      break;
    case Stage::Calling:
      line = what + " " + verb;
      if (!e.timedOut && IsFault(e.signal)) {
        line += "; an argument outside what it accepts, such as an index past the end of a "
                "MemoryBlock?";
      }
      break;
    case Stage::Unloading:
      line = "unloading " + what + " " + verb;
      break;
    case Stage::Printing:
      if (e.timedOut) {
        line = "writing to standard output did not finish within " + Seconds(limitMs) +
               " (--timeout)";
        status = kExitOutput;
        break;
      }
      [[fallthrough]];
    case Stage::Between:
    case Stage::Reading:
    case Stage::Tool:
      if (whatStage == Stage::Tool) {
        line = "xojo-host " + verb;
      } else {
        line = "the plugin " + verb + " outside a call (after " + LastPluginCode(whatStage, what) +
               ")";
      }
      break;
  }
  std::fflush(stdout);
  std::fprintf(stderr, "xojo-host: error: %s\n", OneSafeLine(line).c_str());
  return status;
}

int TellOutputError(int error, Stage whatStage, const std::string &what) {
  std::string line = "cannot write to standard output: ";
  if (error == kOutputReplaced) {
    line += "it was closed or replaced by another file";
  } else if (error == EBADF) {
    line += "it is closed";
  } else {
    line += std::strerror(error);
  }
  if (whatStage != Stage::Tool) line += " (after " + LastPluginCode(whatStage, what) + ")";
  std::fprintf(stderr, "xojo-host: error: %s\n", OneSafeLine(line).c_str());
  return kExitOutput;
}

// Waits for the child; kills it when a timed stage runs past the limit.
int Wait(pid_t child, uint32_t limitMs, bool *timedOut) {
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  int status = 0;
  for (;;) {
    pid_t w = waitpid(child, &status, limitMs ? WNOHANG : 0);
    if (w == child) return status;
    if (w < 0 && errno != EINTR) return -1;
    if (!limitMs) continue;
    uint32_t wait = limitMs;
    if (Timed(static_cast<Stage>(gReport->stage.load(std::memory_order_acquire)))) {
      uint32_t entry = gReport->entries.load(std::memory_order_acquire);
      uint32_t elapsed = NowMs() - gReport->startMs.load(std::memory_order_relaxed);
      if (elapsed >= limitMs) {
        if (gReport->entries.load(std::memory_order_acquire) == entry &&
            Timed(static_cast<Stage>(gReport->stage.load(std::memory_order_acquire)))) {
          kill(child, SIGKILL);
          while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
          }
          *timedOut = true;
          return status;
        }
        continue;
      }
      wait = limitMs - elapsed;
    }
    // Woken early by SIGCHLD (blocked, so it stays pending until taken here).
    timespec ts{static_cast<time_t>(wait / 1000), static_cast<long>(wait % 1000) * 1000000L};
    sigtimedwait(&chld, nullptr, &ts);
  }
}

// This process's children: the session, and whatever the session's
// processes left behind once their parents ended (this process is their
// subreaper).
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  std::ifstream list("/proc/self/task/" + std::to_string(getpid()) + "/children");
  for (pid_t pid = 0; list >> pid;) children.push_back(pid);
  return children;
}

// Ends every process the plugin started: each one killed is reaped here, and
// its own children come here in turn, until none is left.
void EndLeftovers() {
  for (int round = 0; round < 10000; ++round) {
    std::vector<pid_t> left = Children();
    if (left.empty()) break;
    for (pid_t pid : left) kill(pid, SIGKILL);
    for (pid_t pid : left) {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

// What the plugin left in stdio's buffer, written before the host's own
// text, unless a plugin thread holds stdio's lock.
void FlushPluginOutput(FILE *stream) {
  if (ftrylockfile(stream) != 0) return;
  fflush_unlocked(stream);
  funlockfile(stream);
}

bool WriteAll(int fd, const char *data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

[[noreturn]] void EndForOutput(int error) {
  if (gReport) gReport->outputError.store(error);
  _exit(kExitOutput);
}

}  // namespace

void EnterStage(Stage stage, const std::string &what) {
  if (!gReport) return;
  if (!what.empty()) {
    std::snprintf(gReport->what, sizeof gReport->what, "%s", what.c_str());
    gReport->whatStage.store(static_cast<uint32_t>(stage), std::memory_order_relaxed);
  }
  gReport->startMs.store(NowMs(), std::memory_order_relaxed);
  gReport->entries.fetch_add(1, std::memory_order_release);
  gReport->stage.store(static_cast<uint32_t>(stage), std::memory_order_release);
}

void LeaveStage() {
  if (gReport) gReport->stage.store(static_cast<uint32_t>(Stage::Between), std::memory_order_release);
}

void PrintOut(const std::string &text) {
  InStage printing(Stage::Printing);
  FlushPluginOutput(stdout);
  if (text.empty()) return;
  if (gReport) {
    struct stat st {};
    if (fstat(1, &st) != 0) EndForOutput(errno);
    if (!gOutput.open || st.st_dev != gOutput.device || st.st_ino != gOutput.inode) {
      EndForOutput(kOutputReplaced);
    }
  }
  if (!WriteAll(1, text.data(), text.size())) EndForOutput(errno);
}

void PrintError(const std::string &why) {
  FlushPluginOutput(stderr);
  std::string line = "xojo-host: error: " + OneSafeLine(why) + "\n";
  WriteAll(2, line.data(), line.size());
}

int RunSupervised(uint32_t limitMs, const std::function<int()> &session) {
  void *shared = mmap(nullptr, sizeof(Report), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                      -1, 0);
  if (shared == MAP_FAILED) {
    std::fprintf(stderr, "xojo-host: error: cannot share memory with the session: %s\n",
                 std::strerror(errno));
    return kExitCrashed;
  }
  gReport = new (shared) struct Report;
  // Whatever the session's processes start is reparented here when its
  // parent ends, so that EndLeftovers finds it. Where that is refused (under
  // qemu-user) the session gets a process group of its own, which is ended
  // with it, unless it reads a terminal, whose foreground group it must stay
  // in.
  const bool reaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  const bool group = !reaper && !isatty(0);
  sigset_t chld, before;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, &before);
  std::fflush(nullptr);
  pid_t parent = getpid();
  pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "xojo-host: error: cannot start the session: %s\n", std::strerror(errno));
    return kExitCrashed;
  }
  if (child == 0) {
    if (group) setpgid(0, 0);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    PrepareChild(parent);
    int status = session();
    PrintOut(std::string());
    FlushPluginOutput(stderr);
    gReport->status.store(status);
    gReport->finished.store(true);
    _exit(status);
  }

  if (group) setpgid(child, child);
  bool timedOut = false;
  int status = Wait(child, limitMs, &timedOut);
  if (group) kill(-child, SIGKILL);
  EndLeftovers();
  if (status == -1 && !timedOut) {
    std::fprintf(stderr, "xojo-host: error: lost the session: %s\n", std::strerror(errno));
    return kExitCrashed;
  }
  int caught = gReport->signal.load();
  // A crash counts whenever it came, even once the session had finished.
  if (!caught && !timedOut && gReport->finished.load() && WIFEXITED(status) &&
      WEXITSTATUS(status) == gReport->status.load()) {
    return WEXITSTATUS(status);
  }

  auto stage = static_cast<Stage>(gReport->stage.load());
  auto whatStage = static_cast<Stage>(gReport->whatStage.load());
  std::string what = Printable(gReport->what, 4096);
  int outputError = gReport->outputError.load();
  Ending ending;
  ending.timedOut = timedOut;
  ending.uncaught = gReport->uncaught.load();
  if (caught) {
    ending.signal = caught;
  } else if (WIFSIGNALED(status)) {
    ending.signal = WTERMSIG(status);
  } else {
    ending.exitStatus = WEXITSTATUS(status);
  }
  // A closed output pipe ends the host as it ends any filter: quietly.
  bool pipeGone = (!timedOut && outputError == EPIPE && WIFEXITED(status) &&
                   WEXITSTATUS(status) == kExitOutput) ||
                  (ending.signal == SIGPIPE && !caught && stage == Stage::Printing);
  if (pipeGone) {
    signal(SIGPIPE, SIG_DFL);
    raise(SIGPIPE);
  }
  if (outputError && !timedOut && !caught && WIFEXITED(status) &&
      WEXITSTATUS(status) == kExitOutput) {
    return TellOutputError(outputError, whatStage, what);
  }
  return Tell(stage, whatStage, what, ending, limitMs);
}

}  // namespace xojohost
