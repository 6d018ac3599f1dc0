#include "x11_connection_x11.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "display_probe_x11.h"
#include "fork_handlers.h"

namespace x11 {
namespace {

int TakeError(Display *, ErrorEvent *, ExtensionCodes *, int *code) {
  *code = 0;  // the request reports failure
  return kTrue;
}

using Clock = std::chrono::steady_clock;

// How long a display may take to answer the set-up exchange, how long one
// call may wait on the server, and how long a display that made us wait
// is left alone.
constexpr int kOpenMilliseconds = 2000;
constexpr auto kCallDeadline = std::chrono::milliseconds(2000);
constexpr auto kRetryAfter = std::chrono::seconds(5);

// The watchdog: a thread that shuts down the socket of a call still waiting
// on the server at its deadline. It sleeps in poll() on a pipe; a call arms
// it (the socket and a deadline) and disarms it when done, and only wakes
// it when it sleeps without a deadline, so a stream of quick calls costs it
// a wake-up every deadline at most. Its state is guarded by gWatch.lock,
// which nobody holds while waiting on anything.
//
// pthread_create and pthread_join are found at run time: linked, they would
// bind to the versions of glibc 2.34, where they moved into the C library,
// and the plugin would not load on older systems. Where they cannot be
// found (an older glibc in a process without threads) calls have no
// deadline.
typedef int (*PthreadCreateFn)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
typedef int (*PthreadJoinFn)(pthread_t, void **);

void LetKeptGo();

struct Watchdog {
  std::mutex lock;
  bool running = false;
  bool stop = false;
  bool sleepsWithoutDeadline = false;
  int wake[2] = {-1, -1};
  pthread_t thread{};
  int socket = -1;  // the armed call's socket, or -1
  Clock::time_point deadline;
  bool fired = false;  // the armed call's socket was shut down
};
Watchdog gWatch;

void *Watch(void *) {
  // No signal of the host's is delivered on this thread.
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  std::unique_lock<std::mutex> hold(gWatch.lock);
  while (!gWatch.stop) {
    int timeout = -1;
    if (gWatch.socket >= 0) {
      Clock::time_point now = Clock::now();
      if (now >= gWatch.deadline) {
        shutdown(gWatch.socket, SHUT_RDWR);
        gWatch.fired = true;
        gWatch.socket = -1;
        continue;
      }
      timeout = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(gWatch.deadline - now).count() +
          1);
    }
    gWatch.sleepsWithoutDeadline = timeout < 0;
    int wake = gWatch.wake[0];
    hold.unlock();
    pollfd p = {wake, POLLIN, 0};
    if (poll(&p, 1, timeout) > 0) {
      char drained[16];
      while (read(wake, drained, sizeof drained) > 0) {
      }
    }
    hold.lock();
  }
  return nullptr;
}

void WakeWatchdog() {
  char one = 1;
  if (write(gWatch.wake[1], &one, 1) < 0) {
    // The pipe is full: the watchdog has wake-ups waiting already.
  }
}

// Under gWatch.lock: starts the thread once per process; false without it.
bool StartWatchdog() {
  if (gWatch.running) return true;
  static const PthreadCreateFn create =
      reinterpret_cast<PthreadCreateFn>(dlsym(RTLD_DEFAULT, "pthread_create"));
  if (!create) return false;
  if (gWatch.wake[0] < 0 && pipe2(gWatch.wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  gWatch.stop = false;
  gWatch.sleepsWithoutDeadline = false;
  if (create(&gWatch.thread, nullptr, &Watch, nullptr) != 0) return false;
  gWatch.running = true;
  return true;
}

// Watches `socket` until Disarm; false when there is no watchdog.
bool Arm(int socket) {
  std::lock_guard<std::mutex> hold(gWatch.lock);
  if (!StartWatchdog()) return false;
  gWatch.socket = socket;
  gWatch.deadline = Clock::now() + kCallDeadline;
  gWatch.fired = false;
  if (gWatch.sleepsWithoutDeadline) {
    gWatch.sleepsWithoutDeadline = false;
    WakeWatchdog();
  }
  return true;
}

// True when the deadline passed and the socket was shut down.
bool Disarm() {
  std::lock_guard<std::mutex> hold(gWatch.lock);
  gWatch.socket = -1;
  bool fired = gWatch.fired;
  gWatch.fired = false;
  return fired;
}

// When the library is unloaded (and at the process's exit): the watchdog
// ends before its code goes. Nobody holds gWatch.lock for long, so this
// waits for nothing but the thread's own end.
struct WatchdogStopper {
  ~WatchdogStopper() {
    LetKeptGo();
    pthread_t thread;
    {
      std::lock_guard<std::mutex> hold(gWatch.lock);
      if (!gWatch.running) return;
      gWatch.stop = true;
      gWatch.running = false;
      thread = gWatch.thread;
      WakeWatchdog();
    }
    static const PthreadJoinFn join =
        reinterpret_cast<PthreadJoinFn>(dlsym(RTLD_DEFAULT, "pthread_join"));
    if (join) join(thread, nullptr);
    close(gWatch.wake[0]);
    close(gWatch.wake[1]);
    gWatch.wake[0] = gWatch.wake[1] = -1;
  }
};
WatchdogStopper gWatchdogStopper;

// The kept connection and what the calls know of the display, guarded by
// gCallLock (one call's X work at a time).
std::mutex gCallLock;
std::atomic<int> gCallers{0};  // calls waiting for gCallLock or holding it
// A DISPLAY name as the calls keep it: a host name (at most 253 bytes) and
// a few digits fit; a longer name is never kept, so it is never opened.
// (Plain bytes, not std::string: the library keeps to what GCC 4.8's C++
// runtime offers.)
struct DisplayName {
  char text[320] = {};
  static bool Fits(const char *name) { return strlen(name) < sizeof text; }
  void Set(const char *name) {
    if (!Fits(name)) name = "";
    memcpy(text, name, strlen(name) + 1);
  }
  bool Is(const char *name) const { return text[0] && strcmp(text, name) == 0; }
  void Clear() { text[0] = '\0'; }
};
struct Kept {
  Display *display = nullptr;
  DisplayName name;  // the DISPLAY it serves
  Window root = 0;
  bool broken = false;  // Xlib reported it broken (its exit handler ran)
  DisplayName resting;  // a display not to try before restingUntil
  Clock::time_point restingUntil;
};
Kept gKept;
IOErrorHandler gHostIOErrorHandler = nullptr;

// The kept connection's exit handler: the process goes on, the connection
// is closed when the call ends.
void KeepProcess(Display *, void *) { gKept.broken = true; }

// The process-wide I/O error handler while a call runs.
int CallIOError(Display *display) {
  if (display == gKept.display || !gHostIOErrorHandler) return 0;
  return gHostIOErrorHandler(display);
}

void Rest(const char *name) {
  gKept.resting.Set(name);
  gKept.restingUntil = Clock::now() + kRetryAfter;
}

// Under gCallLock. A healthy connection's closing makes a round trip, so
// it is watched like a call.
void CloseKept(const Xlib &x) {
  if (!gKept.display) return;
  bool watched = !gKept.broken && x.setIOErrorExitHandler &&
                 Arm(x.connectionNumber(gKept.display));
  x.closeDisplay(gKept.display);
  if (watched && Disarm()) Rest(gKept.name.text);
  gKept.display = nullptr;
  gKept.name.Clear();
  gKept.root = 0;
  gKept.broken = false;
}

// Under gCallLock: a connection to `name`, kept; false when the display does
// not answer or Xlib cannot open it.
bool OpenKept(const Xlib &x, const char *name) {
  if (!DisplayName::Fits(name)) return false;
  if (gKept.resting.Is(name) && Clock::now() < gKept.restingUntil) return false;
  switch (display_probe::Probe(name, kOpenMilliseconds)) {
    case display_probe::Answer::kNoServer:
      return false;
    case display_probe::Answer::kNoAnswer:
      Rest(name);
      return false;
    case display_probe::Answer::kAnswered:
    case display_probe::Answer::kUnknownName:
      break;
  }
  Display *display = x.openDisplay(name);
  if (!display) {
    Rest(name);  // it answered, then refused Xlib (say, its authorisation)
    return false;
  }
  ExtensionCodes *codes = x.addExtension(display);
  if (!codes) {
    // Without the error procedure a protocol error could end the process.
    x.closeDisplay(display);
    Rest(name);
    return false;
  }
  x.eSetError(display, codes->extension, &TakeError);
  if (x.setIOErrorExitHandler) x.setIOErrorExitHandler(display, &KeepProcess, nullptr);
  gKept.display = display;
  gKept.name.Set(name);
  gKept.root = x.rootWindow(display, x.defaultScreen(display));
  gKept.broken = false;
  return true;
}

// At the library's end (unloaded, or the process ending): the kept
// connection is let go without a word to the server, which may not answer:
// its socket is shut down first, so Xlib's closing finds it broken, calls
// the handlers above (which return) and frees what it holds. Without the
// exit handler only the socket is closed. Skipped when a call is in
// progress (gCallers: a try-lock would need libpthread on older systems):
// its thread may still be using the connection.
void LetKeptGo() {
  if (gCallers.load() != 0) return;
  std::lock_guard<std::mutex> hold(gCallLock);
  if (!gKept.display) return;
  const Xlib &x = X();
  int socket = x.connectionNumber(gKept.display);
  if (!x.setIOErrorExitHandler) {
    close(socket);
  } else {
    shutdown(socket, SHUT_RDWR);
    gHostIOErrorHandler = x.setIOErrorHandler(&CallIOError);
    x.closeDisplay(gKept.display);
    x.setIOErrorHandler(gHostIOErrorHandler);
    gHostIOErrorHandler = nullptr;
  }
  gKept.display = nullptr;
}

// A fork's handlers: the parent's state is still while the fork is made;
// the child forgets the parent's connection and watchdog.
void BeforeFork() {
  gCallLock.lock();
  gWatch.lock.lock();
}
void AfterForkInParent() {
  gWatch.lock.unlock();
  gCallLock.unlock();
}
void AfterForkInChild() {
  if (gWatch.wake[0] >= 0) {
    close(gWatch.wake[0]);
    close(gWatch.wake[1]);
  }
  gWatch.wake[0] = gWatch.wake[1] = -1;
  gWatch.running = false;
  gWatch.socket = -1;
  gWatch.fired = false;
  if (gKept.display) {
    // The Display stays allocated and unused: freeing it through Xlib would
    // talk to the server on the parent's socket.
    close(X().connectionNumber(gKept.display));
  }
  gKept = Kept{};
  gCallers = 0;  // the threads that were waiting are not in the child
  gWatch.lock.unlock();
  gCallLock.unlock();
}

struct ForkHandlers {
  ForkHandlers() { vh::RegisterForkHandlers(&BeforeFork, &AfterForkInParent, &AfterForkInChild); }
};
ForkHandlers gForkHandlers;

}  // namespace

Connection::Connection() : x_(X()) {
  if (!x_.usable) return;
  ++gCallers;
  lock_ = std::unique_lock<std::mutex>(gCallLock);
  if (x_.setIOErrorExitHandler) gHostIOErrorHandler = x_.setIOErrorHandler(&CallIOError);
  const char *name = getenv("DISPLAY");
  if (gKept.display && (!name || !gKept.name.Is(name))) CloseKept(x_);
  if (!name || !*name) return;
  if (!gKept.display && !OpenKept(x_, name)) return;
  display_ = gKept.display;
  root_ = gKept.root;
  if (x_.setIOErrorExitHandler) watched_ = Arm(x_.connectionNumber(display_));
}

Connection::~Connection() {
  if (!x_.usable) return;
  bool fired = watched_ && Disarm();
  if (display_ && (fired || gKept.broken)) {
    gKept.broken = true;  // no round trip on a socket that is shut down
    DisplayName name = gKept.name;
    CloseKept(x_);
    if (fired) Rest(name.text);
  }
  if (x_.setIOErrorExitHandler) {
    x_.setIOErrorHandler(gHostIOErrorHandler);
    gHostIOErrorHandler = nullptr;
  }
  lock_.unlock();
  --gCallers;
}

bool Connection::Pointer(int &x, int &y, unsigned int &mask) const {
  Window root = 0, child = 0;
  int windowX = 0, windowY = 0;
  x = y = 0;
  mask = 0;
  return x_.queryPointer(display_, root_, &root, &child, &x, &y, &windowX, &windowY, &mask) !=
         kFalse;
}

}  // namespace x11
