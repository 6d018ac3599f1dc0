#include "supervisor.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "session.h"
#include "values.h"

namespace xojohost {
namespace {

// What the child tells the parent, in memory both share. The child writes
// `what` and `startMs` before it publishes a new entry (`entries`, then
// `stage`); the parent reads `what` only once the child has ended.
struct Report {
  std::atomic<uint32_t> stage{static_cast<uint32_t>(Stage::Tool)};
  std::atomic<uint32_t> entries{0};  // stages entered so far
  std::atomic<uint32_t> startMs{0};  // when the latest stage was entered
  std::atomic<int> signal{0};        // a fatal signal the child caught
  std::atomic<bool> uncaught{false}; // std::terminate ran (an exception nobody caught)
  std::atomic<bool> finished{false}; // the session returned its status
  char what[1024] = "";
};

Report *gReport = nullptr;
alignas(16) char gAltStack[1 << 16];

uint32_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000u +
                               static_cast<uint64_t>(t.tv_nsec) / 1000000u);
}

bool RunsPluginCode(Stage s) {
  return s == Stage::Loading || s == Stage::Starting || s == Stage::Calling;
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

std::string Verb(const Ending &e, uint32_t limitMs) {
  if (e.timedOut) return "did not finish within " + Seconds(limitMs) + " (--timeout)";
  if (e.signal == SIGABRT) return e.uncaught ? "aborted (an uncaught C++ exception)" : "aborted";
  if (e.signal == SIGSEGV || e.signal == SIGBUS || e.signal == SIGFPE || e.signal == SIGILL) {
    return "crashed (" + SignalName(e.signal) + ")";
  }
  if (e.signal) return "was ended by " + SignalName(e.signal);
  return "ended the process (exit status " + std::to_string(e.exitStatus) + ")";
}

int Tell(Stage stage, const std::string &what, const Ending &e, uint32_t limitMs) {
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
      if (!e.timedOut && (e.signal == SIGSEGV || e.signal == SIGBUS || e.signal == SIGFPE ||
                          e.signal == SIGILL)) {
        line += "; an argument outside what it accepts, such as an index past the end of a "
                "MemoryBlock?";
      }
      break;
    case Stage::Between:
      line = "the plugin " + verb + " outside a call (after " + what + ")";
      break;
    case Stage::Tool:
      line = "xojo-host " + verb;
      break;
  }
  std::fflush(stdout);
  std::fprintf(stderr, "xojo-host: error: %s\n", OneSafeLine(line).c_str());
  return status;
}

// Waits for the child; kills it when plugin code runs past the limit.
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
    if (RunsPluginCode(static_cast<Stage>(gReport->stage.load(std::memory_order_acquire)))) {
      uint32_t entry = gReport->entries.load(std::memory_order_acquire);
      uint32_t elapsed = NowMs() - gReport->startMs.load(std::memory_order_relaxed);
      if (elapsed >= limitMs) {
        if (gReport->entries.load(std::memory_order_acquire) == entry &&
            RunsPluginCode(static_cast<Stage>(gReport->stage.load(std::memory_order_acquire)))) {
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

}  // namespace

void EnterStage(Stage stage, const std::string &what) {
  std::fflush(stdout);
  if (!gReport) return;
  std::snprintf(gReport->what, sizeof gReport->what, "%s", what.c_str());
  gReport->startMs.store(NowMs(), std::memory_order_relaxed);
  gReport->entries.fetch_add(1, std::memory_order_release);
  gReport->stage.store(static_cast<uint32_t>(stage), std::memory_order_release);
}

void LeaveStage() {
  if (gReport) gReport->stage.store(static_cast<uint32_t>(Stage::Between), std::memory_order_release);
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
    sigprocmask(SIG_SETMASK, &before, nullptr);
    PrepareChild(parent);
    int status = session();
    std::fflush(nullptr);
    gReport->finished.store(true);
    _exit(status);
  }

  bool timedOut = false;
  int status = Wait(child, limitMs, &timedOut);
  if (status == -1 && !timedOut) {
    std::fprintf(stderr, "xojo-host: error: lost the session: %s\n", std::strerror(errno));
    return kExitCrashed;
  }
  if (gReport->finished.load() && WIFEXITED(status)) return WEXITSTATUS(status);

  auto stage = static_cast<Stage>(gReport->stage.load());
  Ending ending;
  ending.timedOut = timedOut;
  ending.uncaught = gReport->uncaught.load();
  if (int caught = gReport->signal.load()) {
    ending.signal = caught;
  } else if (WIFSIGNALED(status)) {
    ending.signal = WTERMSIG(status);
  } else {
    ending.exitStatus = WEXITSTATUS(status);
  }
  // A closed output pipe ends the host as it ends any filter: quietly.
  if (ending.signal == SIGPIPE && !RunsPluginCode(stage)) {
    signal(SIGPIPE, SIG_DFL);
    raise(SIGPIPE);
  }
  return Tell(stage, Printable(gReport->what, 4096), ending, limitMs);
}

}  // namespace xojohost
