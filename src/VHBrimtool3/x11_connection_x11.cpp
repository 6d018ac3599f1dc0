#include "x11_connection_x11.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "display_probe_x11.h"
#include "fork_handlers.h"

namespace x11 {
namespace {

int TakeError(Display *, ErrorEvent *, ExtensionCodes *, int *code) {
  *code = 0;  // the request reports failure
  return kTrue;
}

using Clock = std::chrono::steady_clock;

// How long the probe may take over a display's set-up exchange; how long a
// call waits for a connection being opened (the probe's time and a little
// more for Xlib's own opening); how long one call may wait for its turn
// and then on the server; how long a display that made a call wait is left
// alone; how many openings may be under way at once.
constexpr int kProbeMilliseconds = 2000;
constexpr auto kOpenDeadline = std::chrono::milliseconds(2500);
constexpr auto kCallDeadline = std::chrono::milliseconds(2000);
constexpr auto kRetryAfter = std::chrono::seconds(5);
constexpr int kOpeners = 4;

int Remaining(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) + 1 : 0;
}

// Sleeping until a word changes: the kernel's futex, which needs nothing of
// the thread library. Every wait is in a loop that checks its condition.
void FutexWait(std::atomic<int> &word, int seen, int milliseconds) {
  timespec timeout = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  syscall(SYS_futex, reinterpret_cast<int *>(&word), FUTEX_WAIT_PRIVATE, seen,
          milliseconds < 0 ? nullptr : &timeout, nullptr, 0);
}
void FutexWake(std::atomic<int> &word, int count) {
  syscall(SYS_futex, reinterpret_cast<int *>(&word), FUTEX_WAKE_PRIVATE, count, nullptr,
          nullptr, 0);
}

// Threads: pthread_create and pthread_join are found at run
// time: linked, they would bind to the versions of glibc 2.34, where they
// moved into the C library, and the plugin would not load on older
// systems. Where they cannot be found (an older glibc in a process without
// threads) there is no watchdog and connections are opened on the calling
// thread. (Found again when not yet found, rather than kept in a function's
// static, whose guard no fork handler could hold.)
typedef int (*PthreadCreateFn)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
typedef int (*PthreadJoinFn)(pthread_t, void **);

template <typename Fn>
Fn Found(std::atomic<Fn> &fn, const char *name) {
  Fn f = fn.load(std::memory_order_acquire);
  if (!f) {
    f = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
    fn.store(f, std::memory_order_release);
  }
  return f;
}
std::atomic<PthreadCreateFn> gCreate{nullptr};
std::atomic<PthreadJoinFn> gJoin{nullptr};

// A thread of the plugin's: no signal of the host's is delivered on it.
void BlockSignals() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
}

// ---------------------------------------------------------------------------
// The watchdog: a thread that shuts down the socket of a call still waiting
// on the server at its deadline. It sleeps in poll() on a pipe; a call arms
// it (the socket and a deadline) and disarms it when done, and only wakes
// it when it sleeps without a deadline, so a stream of quick calls costs it
// a wake-up every deadline at most. Its state is guarded by gWatch.lock,
// which nobody holds while waiting on anything.

void LetKeptGo();
void JoinOpenings();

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
  BlockSignals();
  std::unique_lock<std::mutex> hold(gWatch.lock);
  while (!gWatch.stop) {
    int timeout = -1;
    if (gWatch.socket >= 0) {
      if (Clock::now() >= gWatch.deadline) {
        shutdown(gWatch.socket, SHUT_RDWR);
        gWatch.fired = true;
        gWatch.socket = -1;
        continue;
      }
      timeout = Remaining(gWatch.deadline);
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
  PthreadCreateFn create = Found(gCreate, "pthread_create");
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
    JoinOpenings();
    pthread_t thread;
    {
      std::lock_guard<std::mutex> hold(gWatch.lock);
      if (!gWatch.running) return;
      // For good: `running` stays set, so a call still made on another
      // thread neither starts a second watchdog nor takes this one's stop
      // back before it has seen it (it is not watched).
      gWatch.stop = true;
      thread = gWatch.thread;
      WakeWatchdog();
    }
    if (PthreadJoinFn join = Found(gJoin, "pthread_join")) join(thread, nullptr);
    std::lock_guard<std::mutex> hold(gWatch.lock);  // Arm may write to the pipe
    close(gWatch.wake[0]);
    close(gWatch.wake[1]);
    gWatch.wake[0] = gWatch.wake[1] = -1;
    gWatch.sleepsWithoutDeadline = false;
  }
};
WatchdogStopper gWatchdogStopper;

// ---------------------------------------------------------------------------
// What the calls share, guarded by gState: a short lock, never held while
// anything waits on a server (the fork handlers take it).

std::mutex gState;

// A DISPLAY name as the calls keep it: a host name (at most 253 bytes) and
// a few digits fit; a longer name is never kept, so it is never opened.
// (Plain bytes, not std::string: the library keeps to what GCC 4.8's C++
// runtime offers.)
struct DisplayName {
  char text[320] = {};
  static bool Fits(const char *name) { return strlen(name) < sizeof text; }
  void Set(const char *name) {
    if (!name || !Fits(name)) name = "";
    memcpy(text, name, strlen(name) + 1);
  }
  bool Is(const char *name) const { return text[0] && strcmp(text, name) == 0; }
  void Clear() { text[0] = '\0'; }
};

// The turns: the calls use the kept connection one at a time, in the order
// they asked. A call whose turn it is runs its own work and then that of
// the calls queued behind it, waking each when its work is done, up to
// kBatch of them and for no longer than kCombineFor since the call began
// (so a slow server does not make one call pay for many); then the next in
// the queue is woken to take the turn (and so on). Each call waits on a
// word of its own. Guarded by gState.
enum : int { kQueued, kRunning, kDone, kYourTurn };
struct Job {
  WorkFn work = nullptr;
  void *context = nullptr;
  Clock::time_point start;
  bool served = false;  // it had a connection, and its work ran
  std::atomic<int> state{kQueued};
  Job *next = nullptr;
};
struct Turns {
  bool held = false;
  Job *head = nullptr;
  Job *tail = nullptr;
};
Turns gTurns;
constexpr int kBatch = 32;
constexpr auto kCombineFor = std::chrono::milliseconds(20);

// The kept connection: only the call that holds the turn uses it or changes
// it. gKeptDisplay is the same pointer, for the I/O error handler, which
// runs on any thread.
struct Kept {
  Display *display = nullptr;
  DisplayName name;  // the DISPLAY it serves
  Window root = 0;
  bool broken = false;  // Xlib reported it broken (its exit handler ran)
  DisplayName resting;  // a display not to try before restingUntil
  Clock::time_point restingUntil;
};
Kept gKept;
std::atomic<Display *> gKeptDisplay{nullptr};
std::atomic<Display *> gLettingGo{nullptr};  // being closed without a word to its server

// Openings, each on a thread of its own (the probe, then XOpenDisplay and
// the connection's handlers), so that a server that stalls them costs the
// call that waits its deadline and nobody else: the call gives up, and the
// opening's result, when it comes, waits in its slot for the next call that
// wants that display. One opening per display at a time, kOpeners in all;
// a slot stays taken while its thread runs, however long that is.
enum class Opened { kYes, kNoServer, kRest };
struct Opener {
  bool busy = false;       // taken: its thread runs, or its result waits
  bool done = false;       // the thread has finished: the result is below
  bool abandoned = false;  // a call gave up waiting for it
  bool started = false;    // `thread` is the opening's thread
  bool stopped = false;    // its thread stopped for good (StopOpening)
  pthread_t thread{};
  DisplayName name;
  Opened outcome = Opened::kNoServer;
  Display *display = nullptr;
  Window root = 0;
};
Opener gOpeners[kOpeners];
std::atomic<int> gOpenings{0};  // counts finished openings; waited on

// The process-wide I/O error handler while the plugin works with X: held by
// the call that has the turn and by each opening, put back when the last
// lets go. gHostIOErrorHandler is the one it replaced.
int gHandlerHolds = 0;
std::atomic<IOErrorHandler> gHostIOErrorHandler{nullptr};

void Rest(const char *name) {
  gKept.resting.Set(name);
  gKept.restingUntil = Clock::now() + kRetryAfter;
}

bool Resting(const char *name) {
  return gKept.resting.Is(name) && Clock::now() < gKept.restingUntil;
}

// Under gState: whether this thread is an opening's.
Opener *OpenerOnThisThread() {
  for (Opener &o : gOpeners) {
    if (o.busy && o.started && !o.done && pthread_equal(o.thread, pthread_self())) return &o;
  }
  return nullptr;
}

// A connection that breaks inside XOpenDisplay, before it could be given
// its exit handler, would end the process once the handler below returns.
// Its opening's thread stops here instead, for good: the socket is closed,
// the slot freed with no connection, and the thread sleeps with every
// signal blocked. (Nothing of Xlib's is called from inside its handler but
// XConnectionNumber, which reads a field.)
[[noreturn]] void StopOpening(Opener &o, Display *display, std::unique_lock<std::mutex> &hold) {
  close(X().connectionNumber(display));
  o.display = nullptr;
  o.outcome = Opened::kRest;
  o.done = true;
  o.stopped = true;
  --gHandlerHolds;  // still installed; the next call's end puts the host's back
  gOpenings.fetch_add(1);
  hold.unlock();
  FutexWake(gOpenings, 1 << 30);
  for (;;) poll(nullptr, 0, -1);
}

// The process-wide I/O error handler while the plugin works with X: it
// returns for the plugin's connections (whose exit handler returns too) and
// hands every other connection to the handler it replaced.
int CallIOError(Display *display) {
  if (display == gKeptDisplay.load() || display == gLettingGo.load()) return 0;
  {
    std::unique_lock<std::mutex> hold(gState);
    if (Opener *o = OpenerOnThisThread()) StopOpening(*o, display, hold);
  }
  IOErrorHandler host = gHostIOErrorHandler.load();
  return host ? host(display) : 0;
}

// Under gState.
void HoldHandler(const Xlib &x) {
  if (!x.setIOErrorExitHandler || gHandlerHolds++ > 0) return;
  IOErrorHandler previous = x.setIOErrorHandler(&CallIOError);
  if (previous != &CallIOError) gHostIOErrorHandler = previous;
}
void ReleaseHandler(const Xlib &x) {
  if (!x.setIOErrorExitHandler || --gHandlerHolds > 0) return;
  // A handler the host set meanwhile stays.
  IOErrorHandler current = x.setIOErrorHandler(gHostIOErrorHandler.load());
  if (current != &CallIOError) x.setIOErrorHandler(current);
}

// The kept connection's exit handler: the process goes on, the connection
// is closed when the call ends.
void KeepProcess(Display *display, void *) {
  if (display == gKept.display) gKept.broken = true;
}

// With the turn, before the kept connection is closed: a fork's child no
// longer closes its socket (the handlers hold gState), which the closing may
// free for another thread's next descriptor; its Display may be freed too.
void Forget() {
  std::lock_guard<std::mutex> hold(gState);
  gKept.display = nullptr;
}

// With the turn. A healthy connection's closing makes a round trip, so it
// is watched like a call.
void CloseKept(const Xlib &x) {
  Display *display = gKept.display;
  if (!display) return;
  bool watched = !gKept.broken && x.setIOErrorExitHandler &&
                 Arm(x.connectionNumber(display));
  Forget();
  x.closeDisplay(display);
  if (watched && Disarm()) Rest(gKept.name.text);
  gKeptDisplay = nullptr;
  gKept.name.Clear();
  gKept.root = 0;
  gKept.broken = false;
}

// With the turn (or at the library's end): a connection let go without a
// word to the server, which may not answer: its socket is shut down first,
// so Xlib's closing finds it broken, calls the handlers above (which
// return) and frees what it holds. Without the exit handler only the
// socket is closed.
void LetGo(const Xlib &x, Display *display) {
  int socket = x.connectionNumber(display);
  if (!x.setIOErrorExitHandler) {
    close(socket);
    return;
  }
  shutdown(socket, SHUT_RDWR);
  gLettingGo = display;
  x.closeDisplay(display);
  gLettingGo = nullptr;
}

// An opening: the probe first, and only a server that has just completed
// its set-up exchange is handed to XOpenDisplay.
Opened OpenNow(const Xlib &x, const char *name, Display *&display, Window &root) {
  switch (display_probe::Probe(name, kProbeMilliseconds)) {
    case display_probe::Answer::kNoServer:
    case display_probe::Answer::kUnknownName:
      return Opened::kNoServer;
    case display_probe::Answer::kNoAnswer:
      return Opened::kRest;
    case display_probe::Answer::kAnswered:
      break;
  }
  Display *d = x.openDisplay(name);
  if (!d) return Opened::kRest;  // it answered, then refused Xlib (say, its authorisation)
  ExtensionCodes *codes = x.addExtension(d);
  if (!codes) {
    // Without the error procedure a protocol error could end the process.
    x.closeDisplay(d);
    return Opened::kRest;
  }
  x.eSetError(d, codes->extension, &TakeError);
  if (x.setIOErrorExitHandler) x.setIOErrorExitHandler(d, &KeepProcess, nullptr);
  display = d;
  root = x.rootWindow(d, x.defaultScreen(d));
  return Opened::kYes;
}

void *Open(void *slot) {
  BlockSignals();
  Opener &o = *static_cast<Opener *>(slot);
  const Xlib &x = X();
  {
    std::lock_guard<std::mutex> hold(gState);  // `thread` is set once this is had
    o.started = true;
  }
  Display *display = nullptr;
  Window root = 0;
  Opened outcome = OpenNow(x, o.name.text, display, root);
  {
    std::lock_guard<std::mutex> hold(gState);
    o.outcome = outcome;
    o.display = display;
    o.root = root;
    o.done = true;
    ReleaseHandler(x);
    gOpenings.fetch_add(1);
  }
  FutexWake(gOpenings, 1 << 30);
  return nullptr;
}

// Under gState: an opening of `name` on a thread of its own in `opener`;
// false when every slot is taken (`threads` stays true), or there are no
// threads to be had.
bool StartOpener(const Xlib &x, const char *name, Opener *&opener, bool &threads) {
  PthreadCreateFn create = Found(gCreate, "pthread_create");
  threads = create && Found(gJoin, "pthread_join");
  if (!threads) return false;
  for (Opener &o : gOpeners) {
    if (o.busy) continue;
    o = Opener{};
    o.busy = true;
    o.name.Set(name);
    HoldHandler(x);
    if (create(&o.thread, nullptr, &Open, &o) != 0) {
      ReleaseHandler(x);
      o.busy = false;
      threads = false;
      return false;
    }
    opener = &o;
    return true;
  }
  return false;
}

// Under gState: a finished opening's slot, free again. Its thread is
// joined, which waits at most for it to return from Open (it has set
// `done`), so that no thread runs the library's code once it may be
// unloaded; a thread that stopped for good is left as it is.
void Free(Opener &o) {
  if (!o.stopped) Found(gJoin, "pthread_join")(o.thread, nullptr);
  o.busy = false;
}

// With the turn: `display` becomes the kept connection.
void Keep(Display *display, const char *name, Window root) {
  gKept.display = display;
  gKeptDisplay = display;
  gKept.name.Set(name);
  gKept.root = root;
  gKept.broken = false;
}

// With the turn: the kept connection to `name`, adopted from its opening,
// which this call starts and waits for if need be; false when there is no
// such display (or it did not answer in time).
bool OpenKept(const Xlib &x, const char *name, Clock::time_point deadline) {
  std::unique_lock<std::mutex> hold(gState);
  // Connections opened for another display, and waiting: let go.
  for (Opener &o : gOpeners) {
    if (o.busy && o.done && !o.name.Is(name)) {
      Display *display = o.display;
      Free(o);
      if (display) {
        hold.unlock();
        LetGo(x, display);
        hold.lock();
      }
    }
  }
  Opener *opener = nullptr;
  for (Opener &o : gOpeners) {
    if (o.busy && o.name.Is(name)) opener = &o;
  }
  if (!opener || !opener->done) {
    if (Resting(name) || (opener && opener->abandoned)) return false;
    bool threads = true;
    if (!opener && !StartOpener(x, name, opener, threads) && threads) {
      return false;  // kOpeners openings under way already
    }
    if (!opener) {
      // No thread to open on: here, then (the probe still bounds it).
      hold.unlock();
      Display *display = nullptr;
      Window root = 0;
      Opened outcome = OpenNow(x, name, display, root);
      hold.lock();
      if (outcome == Opened::kRest) Rest(name);
      if (outcome != Opened::kYes) return false;
      Keep(display, name, root);
      return true;
    }
    while (!opener->done) {
      int left = Remaining(deadline);
      if (left == 0) {
        opener->abandoned = true;
        Rest(name);
        return false;
      }
      int seen = gOpenings.load();
      hold.unlock();
      FutexWait(gOpenings, seen, left);
      hold.lock();
    }
  }
  Opened outcome = opener->outcome;
  Display *display = opener->display;
  Window root = opener->root;
  Free(*opener);
  if (outcome == Opened::kRest) Rest(name);
  if (!display) return false;
  Keep(display, name, root);
  return true;
}

// Under gState: the first call in the queue, taken out of it.
Job *Pop() {
  Job *job = gTurns.head;
  gTurns.head = job->next;
  if (!gTurns.head) gTurns.tail = nullptr;
  return job;
}

// Under gState (`hold`), with the turn: the turn is let go, or handed to
// the first call in the queue, woken once the lock is let go.
void HandOn(const Xlib &x, std::unique_lock<std::mutex> &hold) {
  if (!gTurns.head) {
    gTurns.held = false;
    ReleaseHandler(x);
    return;
  }
  std::atomic<int> &state = Pop()->state;
  state.store(kYourTurn, std::memory_order_release);
  hold.unlock();
  FutexWake(state, 1);
}

// With the turn: one call's work on the kept connection, which is opened
// (or, after DISPLAY changed, closed and another opened) first if need be.
void Serve(const Xlib &x, Job &job) {
  DisplayName name;
  name.Set(getenv("DISPLAY"));
  if (gKept.display && !gKept.name.Is(name.text)) CloseKept(x);
  if (!name.text[0]) return;
  if (!gKept.display && !OpenKept(x, name.text, job.start + kOpenDeadline)) return;
  bool watched = x.setIOErrorExitHandler && Arm(x.connectionNumber(gKept.display));
  job.work(Connection(x, gKept.display, gKept.root), job.context);
  job.served = true;
  bool fired = watched && Disarm();
  if (fired || gKept.broken) {
    gKept.broken = true;  // no round trip on a socket that is shut down
    DisplayName kept = gKept.name;
    CloseKept(x);
    if (fired) Rest(kept.text);
  }
}

// With the turn: `first`'s work, then that of the calls queued behind it
// (see the turns above); the turn is let go, or handed to the next call in
// the queue.
void Combine(const Xlib &x, Job *first) {
  Job *job = first;
  for (int ran = 1;; ++ran) {
    Serve(x, *job);
    if (job != first) {
      // The call may return, and its frame go, as soon as it sees kDone: a
      // futex wake-up names an address, and every wait here checks its word.
      std::atomic<int> &state = job->state;
      state.store(kDone, std::memory_order_release);
      FutexWake(state, 1);
    }
    std::unique_lock<std::mutex> hold(gState);
    if (!gTurns.head || ran >= kBatch || Clock::now() - first->start >= kCombineFor) {
      HandOn(x, hold);
      return;
    }
    job = Pop();
    job->state.store(kRunning, std::memory_order_relaxed);
  }
}

// At the library's end (unloaded, or the process ending): the kept
// connection is let go. Skipped when a call has the turn or waits for it:
// its thread may still be using the connection.
void LetKeptGo() {
  const Xlib &x = X();
  {
    std::lock_guard<std::mutex> hold(gState);
    if (gTurns.held || !gKept.display) return;
    gTurns.held = true;
    HoldHandler(x);
  }
  Display *display = gKept.display;
  Forget();
  LetGo(x, display);
  gKeptDisplay = nullptr;
  std::unique_lock<std::mutex> hold(gState);
  HandOn(x, hold);
}

// At the library's end: the openings that have finished are joined (their
// connections, if any, stay unclosed: nobody will use them). An opening
// still under way keeps its thread, which is why the library stays loaded
// once its fork handlers are registered.
void JoinOpenings() {
  std::lock_guard<std::mutex> hold(gState);
  for (Opener &o : gOpeners) {
    if (o.busy && o.done) Free(o);
  }
}

// ---------------------------------------------------------------------------
// A fork's handlers: the parent's state is still while the fork is made
// (none of these locks is held while anything waits on a server); the
// child forgets the parent's connections, turns, openings and watchdog.
void BeforeFork() {
  LoadLock().lock();
  gState.lock();
  gWatch.lock.lock();
}
void AfterForkInParent() {
  gWatch.lock.unlock();
  gState.unlock();
  LoadLock().unlock();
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
  // The Displays stay allocated and unused: freeing them through Xlib would
  // talk to the server on the parent's sockets. (A connection still being
  // opened in the parent is not known yet; the child keeps its descriptor.)
  if (gKept.display) close(X().connectionNumber(gKept.display));
  for (Opener &o : gOpeners) {
    if (o.busy && o.done && o.display) close(X().connectionNumber(o.display));
    o = Opener{};
  }
  gKept = Kept{};
  gKeptDisplay = nullptr;
  gLettingGo = nullptr;
  gTurns = Turns{};  // the threads that held or waited for a turn are not in the child
  gHandlerHolds = 0;  // CallIOError may stay installed: the next call's end puts the host's back
  gWatch.lock.unlock();
  gState.unlock();
  LoadLock().unlock();
}

struct ForkHandlers {
  ForkHandlers() { vh::RegisterForkHandlers(&BeforeFork, &AfterForkInParent, &AfterForkInChild); }
};
ForkHandlers gForkHandlers;

}  // namespace

bool UseWith(WorkFn work, void *context) {
  const Xlib &x = X();
  if (!x.usable) return false;
  Job me;
  me.work = work;
  me.context = context;
  me.start = Clock::now();
  std::unique_lock<std::mutex> hold(gState);
  if (!gTurns.held) {
    gTurns.held = true;
    HoldHandler(x);
    hold.unlock();
    Combine(x, &me);
    return me.served;
  }
  (gTurns.tail ? gTurns.tail->next : gTurns.head) = &me;
  gTurns.tail = &me;
  hold.unlock();
  const Clock::time_point deadline = me.start + kCallDeadline;
  for (;;) {
    int state = me.state.load(std::memory_order_acquire);
    if (state == kDone) return me.served;
    if (state == kYourTurn) {
      Combine(x, &me);
      return me.served;
    }
    // Queued past the deadline: out of the queue, unless its work has
    // begun (then it ends within the call's own deadline).
    int left = state == kQueued ? Remaining(deadline) : -1;
    if (left == 0) {
      hold.lock();
      if (me.state.load(std::memory_order_relaxed) != kQueued) {
        hold.unlock();
        continue;
      }
      Job **at = &gTurns.head;
      Job *before = nullptr;
      while (*at != &me) {
        before = *at;
        at = &(*at)->next;
      }
      *at = me.next;
      if (gTurns.tail == &me) gTurns.tail = before;
      return false;
    }
    FutexWait(me.state, state, left);
  }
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
