// VornhaldEvents in the library Linux ships, from several threads and
// beside forks, against X servers that stall: each case runs in a child
// process of its own that loads the library itself (this program never
// loads it), bounded by a time limit, so that a hang is a failure rather
// than a test that never ends. Built into a program of its own, labelled
// "threads", which the ThreadSanitizer tier runs.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "brimtool3_fixture.h"
#include "fake_x_server_x11.h"
#include "run_together.h"

// The children forked while another thread runs (to catch a fork in the
// middle of a call) start no thread of their own and end with _exit:
// ThreadSanitizer should not count the parent's threads as theirs.
extern "C" const char *__tsan_default_options() { return "report_thread_leaks=0"; }

namespace vhtest {
namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}
Clock::duration Seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

typedef RBBoolean (*ButtonFn)();
typedef RBInteger (*NumberFn)();

// The library, started on the stand-in host, in the process that calls this.
struct Events {
  Events() : plugin(standin::PluginPath("VHBrimtool3")) {
    standin::Host &host = standin::Host::Get();
    host.Reset();
    if (!plugin.Main()) return;
    host.SetLogging(false);
    left = host.FunctionAs<ButtonFn>(kEvents, vh3::kLeftButtonIsDown);
    right = host.FunctionAs<ButtonFn>(kEvents, vh3::kRightButtonIsDown);
    doubleClickTime = host.FunctionAs<NumberFn>(kEvents, vh3::kDoubleClickTime);
  }
  bool Ready() const { return left && right && doubleClickTime; }

  standin::PluginLibrary plugin;
  ButtonFn left = nullptr, right = nullptr;
  NumberFn doubleClickTime = nullptr;
};

// Waits until `deadline` for `pid`; kills it when it is still running then.
// Returns how it ended: "" for status 0, else "exit N", "signal N" or "hung".
std::string Reap(pid_t pid, Clock::time_point deadline) {
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0) return "lost";
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return "hung";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status) == 0 ? "" : "exit " + std::to_string(WEXITSTATUS(status));
  }
  return "signal " + std::to_string(WTERMSIG(status));
}

// Runs each body in a child process of its own, all at once; each must end
// with status 0 within `seconds`. Returns how each ended (see Reap).
std::vector<std::string> InChildren(const std::vector<std::function<int()>> &bodies,
                                    double seconds) {
  std::vector<pid_t> children;
  for (const auto &body : bodies) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    children.push_back(pid);
  }
  const Clock::time_point deadline = Clock::now() + Seconds(seconds);
  std::vector<std::string> ended;
  for (pid_t pid : children) ended.push_back(pid > 0 ? Reap(pid, deadline) : "no fork");
  return ended;
}

// Exit statuses of the children, each a fault of its own.
enum Fault {
  kNoLibrary = 10,
  kNotNeutral,
  kSlowCall,
  kSlowFork,
  kForkedChildHung,
  kSlowAgain,
  kNoServer,  // the fake server could not listen, or was not reached
};

// A fork during the first call (while the first call loads libX11) leaves
// no child stuck: each child's call ends. The first call is made on a
// thread while the process forks as fast as it can; every child makes a
// call of its own. A race, so tried in many fresh processes.
TEST(X11Threads, AForkDuringTheFirstCallLeavesNoChildHanging) {
  std::vector<std::function<int()>> trials(24, [] {
    unsetenv("DISPLAY");  // the loading is all the call does
    Events events;
    if (!events.Ready()) return int{kNoLibrary};
    std::atomic<bool> done{false};
    std::thread first([&] {
      events.left();
      done = true;
    });
    std::vector<pid_t> children;
    while (!done && children.size() < 200) {
      pid_t child = fork();
      if (child == 0) _exit(events.left() == 0 ? 0 : 1);
      if (child > 0) children.push_back(child);
    }
    first.join();
    const Clock::time_point deadline = Clock::now() + Seconds(3.0);
    int hung = 0;
    for (pid_t child : children) hung += Reap(child, deadline) != "";
    return hung == 0 ? 0 : int{kForkedChildHung};
  });
  std::vector<std::string> ended = InChildren(trials, 20.0);
  for (size_t i = 0; i < ended.size(); ++i) EXPECT_EQ(ended[i], "") << "trial " << i;
}

// A server that completes the set-up and then stalls (Xlib's opening waits
// on it for good): the call that opens gives up at its deadline; a fork from
// another thread meanwhile is not held; a storm of four threads calling the
// members is not held beyond a call's deadline; and when the server finally
// drops the connection Xlib is still opening, the process goes on.
TEST(X11Threads, AServerThatStallsAfterTheSetUpHoldsNoOtherThreadOrFork) {
  std::vector<std::function<int()>> body = {[] {
    Events events;
    if (!events.Ready()) return int{kNoLibrary};
    auto *stalling = new FakeXServer(setup_reply::Success());
    setenv("DISPLAY", stalling->Display().c_str(), 1);
    double firstSeconds = 0;
    RBBoolean first = 1;
    std::thread opener([&] {
      Clock::time_point start = Clock::now();
      first = events.left();
      firstSeconds = Since(start);
    });
    // The probe's exchange and Xlib's connection: Xlib is opening now.
    while (stalling->Accepted() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Clock::time_point forkStart = Clock::now();
    pid_t child = fork();
    if (child == 0) _exit(0);
    std::string childEnded = Reap(child, Clock::now() + Seconds(10.0));
    double forkSeconds = Since(forkStart);
    double slowest = 0;
    RBInteger answers = 0;
    std::atomic<double> storm{0};
    RunTogether(4, [&](int t) {
      Clock::time_point end = Clock::now() + std::chrono::seconds(3);
      double worst = 0;
      RBInteger sum = 0;
      while (Clock::now() < end) {
        Clock::time_point start = Clock::now();
        sum += t % 2 ? events.right() : events.doubleClickTime();
        worst = std::max(worst, Since(start));
      }
      double seen = storm.load();
      while (worst > seen && !storm.compare_exchange_weak(seen, worst)) {
      }
      if (sum) answers = sum;
    });
    slowest = storm.load();
    opener.join();
    if (first != 0 || answers != 0) return int{kNotNeutral};
    if (firstSeconds > 4.0 || slowest > 4.0) return int{kSlowCall};
    if (forkSeconds > 1.0) return int{kSlowFork};
    if (childEnded != "") return int{kForkedChildHung};
    // The server goes; the opening still waiting on it sees the connection
    // break inside XOpenDisplay, which must not end the process.
    delete stalling;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Clock::time_point start = Clock::now();
    if (events.left() != 0) return int{kNotNeutral};
    return Since(start) < 0.5 ? 0 : int{kSlowAgain};
  }};
  EXPECT_EQ(InChildren(body, 30.0), std::vector<std::string>{""});
}

// Every form of display name Xlib reads, against a server that accepts and
// never answers, there (IPv6 loopback, in brackets and bare, with and
// without "inet6/"; abstract Unix sockets of display numbers past the TCP
// ports, with and without "unix"): the first call gives up within its
// deadline, and the next answers at once. One child process each, at once,
// each with its server.
TEST(X11Threads, EveryDisplayFormGivesUpOnASilentServerInTime) {
  struct Form {
    FakeXServer::Where where;
    int from;
    const char *before, *after;  // around the display number
  } forms[] = {
      {FakeXServer::kTcp6, 400, "[::1]:", ""},
      {FakeXServer::kTcp6, 400, "::1:", ""},
      {FakeXServer::kTcp6, 400, "inet6/[::1]:", ""},
      {FakeXServer::kTcp6, 400, "inet6/::1:", ""},
      {FakeXServer::kAbstract, 99999, ":", ""},
      {FakeXServer::kAbstract, 99999, "unix:", ""},
      {FakeXServer::kAbstract, 99999, ":", ".1"},
      {FakeXServer::kAbstract, 1234567, ":", ""},
      {FakeXServer::kAbstract, 1234567, "unix:", ""},
  };
  std::vector<std::function<int()>> bodies;
  for (const Form &form : forms) {
    bodies.push_back([form] {
      FakeXServer silent({}, form.where, form.from);
      if (!silent.Listening()) return int{kNoServer};
      Events events;
      if (!events.Ready()) return int{kNoLibrary};
      std::string name = form.before + std::to_string(silent.Number()) + form.after;
      setenv("DISPLAY", name.c_str(), 1);
      Clock::time_point start = Clock::now();
      if (events.left() != 0) return int{kNotNeutral};
      if (Since(start) > 4.0) return int{kSlowCall};
      start = Clock::now();
      if (events.right() != 0) return int{kNotNeutral};
      if (Since(start) > 0.5) return int{kSlowAgain};
      return silent.Accepted() == 1 ? 0 : int{kNoServer};
    });
  }
  std::vector<std::string> ended = InChildren(bodies, 15.0);
  for (size_t i = 0; i < ended.size(); ++i) {
    EXPECT_EQ(ended[i], "") << forms[i].before << "N" << forms[i].after;
  }
}

// The process ends (exit, which stops the library's watchdog) while other
// threads still call the members on a real display: the end must not wait
// for good on a watchdog that one of those calls started again, or that
// took its stop back. A race, so tried in many fresh processes. Needs the
// X server the program runs on (on_xvfb_x11.sh).
// The callers of the test below stop at exit once the library's own end
// has run, before libX11's (which frees the lock its calls take): an
// exit handler registered before the library is loaded runs after its
// destructors.
std::atomic<bool> gStopCalling{false};
std::atomic<int> gStoppedCallers{0};
void StopCallers() {
  gStopCalling = true;
  const Clock::time_point until = Clock::now() + Seconds(2.0);
  while (gStoppedCallers < 4 && Clock::now() < until) std::this_thread::yield();
}

TEST(X11Threads, TheProcessEndsWhileOtherThreadsCall) {
  const char *display = getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display: run under on_xvfb_x11.sh";
  // One process at a time: many opening at once would fill the server's
  // queue of connections, and be turned away.
  const std::function<int()> trial = [] {
    atexit(&StopCallers);
    Events events;
    if (!events.Ready()) return int{kNoLibrary};
    if (events.doubleClickTime() == 0) return int{kNoServer};
    for (int t = 0; t < 4; ++t) {
      std::thread([&events] {
        while (!gStopCalling) events.left();
        ++gStoppedCallers;
      }).detach();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    exit(0);
  };
  // A trial whose display was too busy to answer at once tests nothing, and
  // most must not be.
  int answered = 0;
  for (int i = 0; i < 16; ++i) {
    std::string ended = InChildren({trial}, 3.0)[0];
    if (ended == "exit " + std::to_string(int{kNoServer})) continue;
    ++answered;
    EXPECT_EQ(ended, "") << "trial " << i;
  }
  EXPECT_GE(answered, 8);
}

}  // namespace
}  // namespace vhtest
