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

// The signals that end the host (a terminal's hangup, interrupt and quit,
// and SIGTERM, which `timeout` and service managers send): the parent takes
// them itself and ends the session and everything it started, as at a
// normal end, before it ends by the same signal. A signal the host was
// started with ignored (nohup, a background job) stays ignored.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// The ending signals the parent takes: those not ignored.
sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    sigaddset(&set, sig);
  }
  return set;
}

// An ending signal that has come, taken; 0 when none has. SIGCHLD is left
// pending for the wait.
int TakeEndingSignal(const sigset_t &ending) {
  for (;;) {
    const timespec now{0, 0};
    const int sig = sigtimedwait(&ending, nullptr, &now);
    if (sig < 0 && errno == EINTR) continue;
    return sig > 0 ? sig : 0;
  }
}

// Reaps every process that was reparented here (this process is their
// subreaper) and has ended, and leaves the session's own end for the caller
// to take: each waitable child is looked at first (WNOWAIT), and only one
// that is not the session is reaped. True once the session has ended.
bool ReapOrphans(pid_t session) {
  for (;;) {
    siginfo_t info{};
    if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    if (info.si_pid == 0) return false;
    if (info.si_pid == session) return true;
    while (waitpid(info.si_pid, nullptr, WNOHANG) < 0 && errno == EINTR) {
    }
  }
}

// How the wait for the session ended.
struct Waited {
  int status = 0;      // the session's wait status; -1 when it was lost
  bool timedOut = false;
  int endingSignal = 0;  // an ending signal came; the session is still running
};

// Waits for the session, reaping orphans as they end; kills the session
// when a timed stage runs past the limit. An ending signal comes first, also
// when the session ended with it (a terminal's signals reach both).
Waited Wait(pid_t child, uint32_t limitMs, const sigset_t &ending) {
  sigset_t waking = ending;
  sigaddset(&waking, SIGCHLD);
  Waited waited;
  for (;;) {
    const bool ended = ReapOrphans(child);
    if ((waited.endingSignal = TakeEndingSignal(ending)) != 0) return waited;
    if (ended) {
      pid_t w;
      while ((w = waitpid(child, &waited.status, 0)) < 0 && errno == EINTR) {
      }
      if (w != child) waited.status = -1;
      return waited;
    }
    bool timed = false;
    uint32_t wait = 0;
    if (limitMs && Timed(static_cast<Stage>(gReport->stage.load(std::memory_order_acquire)))) {
      uint32_t entry = gReport->entries.load(std::memory_order_acquire);
      uint32_t elapsed = NowMs() - gReport->startMs.load(std::memory_order_relaxed);
      if (elapsed >= limitMs) {
        if (gReport->entries.load(std::memory_order_acquire) == entry &&
            Timed(static_cast<Stage>(gReport->stage.load(std::memory_order_acquire)))) {
          kill(child, SIGKILL);
          while (waitpid(child, &waited.status, 0) < 0 && errno == EINTR) {
          }
          waited.timedOut = true;
          return waited;
        }
        continue;
      }
      timed = true;
      wait = limitMs - elapsed;
    } else if (limitMs) {
      // An untimed stage: the next look comes within the limit.
      timed = true;
      wait = limitMs;
    }
    // Woken early by SIGCHLD or an ending signal (blocked, so they stay
    // pending until taken here; a SIGCHLD taken here is followed by a look
    // at every process that ended).
    timespec ts{static_cast<time_t>(wait / 1000), static_cast<long>(wait % 1000) * 1000000L};
    const int sig = timed ? sigtimedwait(&waking, nullptr, &ts) : sigwaitinfo(&waking, nullptr);
    if (sig > 0 && sig != SIGCHLD) {
      waited.endingSignal = sig;
      return waited;
    }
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

// Ends the host by `sig`, as that signal's default action would have ended
// it (without a core file: the host's own memory tells nothing).
[[noreturn]] void EndBySignal(int sig) {
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  raise(sig);  // blocked: pending until the mask lets it through
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + sig);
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
  const sigset_t endingSignals = EndingSignals();
  sigset_t blocked = endingSignals, before;
  sigaddset(&blocked, SIGCHLD);
  sigprocmask(SIG_BLOCK, &blocked, &before);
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
  const Waited waited = Wait(child, limitMs, endingSignals);
  if (waited.endingSignal) {
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (group) kill(-child, SIGKILL);
  EndLeftovers();
  if (waited.endingSignal) EndBySignal(waited.endingSignal);
  const bool timedOut = waited.timedOut;
  const int status = waited.status;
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
