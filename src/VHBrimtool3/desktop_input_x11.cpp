// VornhaldEvents on Linux: the pointer, the buttons and the desktop's
// settings, asked of the X server on every call, in the units and
// coordinates of the Windows methods (pixels of the root window).
//
// The X client library is loaded at run time, once (dlopen of libX11.so.6);
// the plugin never links it, so a console program or a machine without X
// loads the plugin all the same. Without the library, or without a display
// (DISPLAY unset, or nobody serving it), every method gives the neutral
// answer: the pointer does not move, GetMouse gives nil, no button is down,
// CursorBlink is False and the three numbers are 0.
//
// One connection is kept per process (x11_connection below): opening one
// costs a set-up exchange and several round trips, far more than the one
// request most calls make. It serves the display DISPLAY named when it was
// opened; a call that finds DISPLAY changed closes it and opens another.
//
// Nothing here may wait on the server without end, since the calls are made
// one at a time (a mutex: Xlib asks for XInitThreads before any concurrent
// use, which a plugin cannot arrange) and one stuck call would hold every
// thread's:
// - opening: before Xlib is given the display, the plugin connects to it on
//   a socket of its own and makes the protocol's set-up exchange there, with
//   a deadline (about two seconds, connection included). Xlib offers no way
//   to bound its own opening, and cannot be handed a socket that is already
//   connected; so only a server that has just completed a set-up exchange,
//   with a reply that holds together, is handed to XOpenDisplay, which then
//   makes its own. A display that does not answer in time gives the neutral
//   answers and is not tried again for a few seconds. Left open: a server
//   that answers this exchange and stalls the very next one, or Xlib's
//   first requests, still holds XOpenDisplay.
// - an open connection: every call is watched by a thread of the plugin's
//   (the watchdog). A call still waiting on the server after its deadline
//   has the connection's socket shut down under it; Xlib then sees a broken
//   connection and returns through the I/O error handling below. The
//   connection is closed, and the display left alone for a few seconds.
//
// X must never end the host's process. Xlib's process-wide handlers end it
// on a protocol error (say, a window that vanished between two requests) and
// when a connection breaks, and the host's toolkit may have installed
// handlers of its own that do the same:
// - protocol errors: a nameless extension is added to the connection
//   (XAddExtension) and its error procedure (XESetError) takes every error a
//   request meets there, so it never reaches the process-wide handler; the
//   request reports failure, and the method answers as if the thing it
//   asked for were not there. Only requests with a reply are made where an
//   error is possible (XWarpPointer to the root window cannot fail), since
//   Xlib offers such errors to the connection's extensions alone.
// - a broken connection (the server gone, or the watchdog's doing): Xlib
//   calls the process-wide I/O error handler, then the connection's exit
//   handler, and either may end the process. Where libX11 has
//   XSetIOErrorExitHandler (1.7 and later), the kept connection gets an
//   exit handler that returns (and marks it broken), and for the length of
//   each call the process-wide handler is one that returns for this
//   connection and hands every other connection to the handler it replaced,
//   which is put back before the call returns. The host's connections see
//   no difference; only a host thread that sets its own handler during one
//   of these calls would lose it. The broken connection then fails its
//   requests, and is closed when the call ends; the next call opens another.
//   Not covered: a connection that breaks inside XOpenDisplay itself (after
//   the server accepted it, before it can be given its exit handler), and
//   any broken connection with a libX11 older than 1.7; those end the
//   process as Xlib always has. Without the exit handler the watchdog is
//   not used either, since its shutdown would end the process.
//
// Forks: a child shares the parent's socket, and one request of its own
// there would take the parent's replies. A fork handler (pthread_atfork)
// makes the child forget the kept connection (its socket closed in the
// child alone, nothing sent) and the watchdog (threads do not survive a
// fork); the child opens its own on its first call. A fork waits for a call
// in progress to end, which the deadlines bound.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "desktop_input.h"
#include "display_probe_x11.h"
#include "xlib_seam_x11.h"
#include "xsettings_x11.h"

namespace {

// The Xlib functions, found once; `usable` is false when the library or one
// of the functions is missing. The two I/O error functions may be null.
struct Xlib {
  bool usable = false;
  x11::OpenDisplayFn openDisplay = nullptr;
  x11::CloseDisplayFn closeDisplay = nullptr;
  x11::ConnectionNumberFn connectionNumber = nullptr;
  x11::DefaultScreenFn defaultScreen = nullptr;
  x11::RootWindowFn rootWindow = nullptr;
  x11::QueryPointerFn queryPointer = nullptr;
  x11::WarpPointerFn warpPointer = nullptr;
  x11::SyncFn sync = nullptr;
  x11::GetInputFocusFn getInputFocus = nullptr;
  x11::QueryTreeFn queryTree = nullptr;
  x11::TranslateCoordinatesFn translateCoordinates = nullptr;
  x11::InternAtomFn internAtom = nullptr;
  x11::GetSelectionOwnerFn getSelectionOwner = nullptr;
  x11::GetWindowPropertyFn getWindowProperty = nullptr;
  x11::FreeFn free = nullptr;
  x11::AddExtensionFn addExtension = nullptr;
  x11::ESetErrorFn eSetError = nullptr;
  x11::SetIOErrorExitHandlerFn setIOErrorExitHandler = nullptr;
  x11::SetIOErrorHandlerFn setIOErrorHandler = nullptr;
};

template <typename Fn>
bool Find(void *library, const char *name, Fn &fn) {
  fn = reinterpret_cast<Fn>(dlsym(library, name));
  return fn != nullptr;
}

Xlib OpenXlib() {
  Xlib x;
  void *library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!library) return x;
  // Kept for the life of the process: Xlib registers nothing that could
  // call into an unloaded library, and unloading it buys nothing.
  x.usable = Find(library, "XOpenDisplay", x.openDisplay) &&
             Find(library, "XCloseDisplay", x.closeDisplay) &&
             Find(library, "XConnectionNumber", x.connectionNumber) &&
             Find(library, "XDefaultScreen", x.defaultScreen) &&
             Find(library, "XRootWindow", x.rootWindow) &&
             Find(library, "XQueryPointer", x.queryPointer) &&
             Find(library, "XWarpPointer", x.warpPointer) &&
             Find(library, "XSync", x.sync) &&
             Find(library, "XGetInputFocus", x.getInputFocus) &&
             Find(library, "XQueryTree", x.queryTree) &&
             Find(library, "XTranslateCoordinates", x.translateCoordinates) &&
             Find(library, "XInternAtom", x.internAtom) &&
             Find(library, "XGetSelectionOwner", x.getSelectionOwner) &&
             Find(library, "XGetWindowProperty", x.getWindowProperty) &&
             Find(library, "XFree", x.free) &&
             Find(library, "XAddExtension", x.addExtension) &&
             Find(library, "XESetError", x.eSetError);
  if (!Find(library, "XSetIOErrorExitHandler", x.setIOErrorExitHandler) ||
      !Find(library, "XSetIOErrorHandler", x.setIOErrorHandler)) {
    x.setIOErrorExitHandler = nullptr;
    x.setIOErrorHandler = nullptr;
  }
  return x;
}

// Loaded by the first call from any thread; C++ makes the others wait for it.
const Xlib &X() {
  static const Xlib xlib = OpenXlib();
  return xlib;
}

int TakeError(x11::Display *, x11::ErrorEvent *, x11::ExtensionCodes *, int *code) {
  *code = 0;  // the request reports failure
  return x11::kTrue;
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
// a wake-up every deadline at most. Its state is guarded by gWatchLock,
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
  std::mutex lock;  // gWatchLock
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

// Under gWatchLock: starts the thread once per process; false without it.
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
// ends before its code goes. Nobody holds gWatchLock for long, so this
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
  x11::Display *display = nullptr;
  DisplayName name;  // the DISPLAY it serves
  x11::Window root = 0;
  bool broken = false;  // Xlib reported it broken (its exit handler ran)
  DisplayName resting;  // a display not to try before restingUntil
  Clock::time_point restingUntil;
};
Kept gKept;
x11::IOErrorHandler gHostIOErrorHandler = nullptr;

// The kept connection's exit handler: the process goes on, the connection
// is closed when the call ends.
void KeepProcess(x11::Display *, void *) { gKept.broken = true; }

// The process-wide I/O error handler while a call runs.
int CallIOError(x11::Display *display) {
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
  x11::Display *display = x.openDisplay(name);
  if (!display) {
    Rest(name);  // it answered, then refused Xlib (say, its authorisation)
    return false;
  }
  x11::ExtensionCodes *codes = x.addExtension(display);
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
  ForkHandlers() { pthread_atfork(&BeforeFork, &AfterForkInParent, &AfterForkInChild); }
};
ForkHandlers gForkHandlers;

// One call's use of the kept connection, which it opens if need be, with
// the call lock held throughout; false when there is no library or no
// display.
class Connection {
 public:
  Connection() : x_(X()) {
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
  ~Connection() {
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
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  explicit operator bool() const { return display_ != nullptr; }
  const Xlib &x() const { return x_; }
  x11::Display *display() const { return display_; }
  x11::Window root() const { return root_; }

  // The pointer on the root window: position and button mask.
  bool Pointer(int &x, int &y, unsigned int &mask) const {
    x11::Window root = 0, child = 0;
    int windowX = 0, windowY = 0;
    x = y = 0;
    mask = 0;
    return x_.queryPointer(display_, root_, &root, &child, &x, &y, &windowX, &windowY, &mask) !=
           x11::kFalse;
  }

 private:
  const Xlib &x_;
  std::unique_lock<std::mutex> lock_;
  x11::Display *display_ = nullptr;
  x11::Window root_ = 0;
  bool watched_ = false;
};

// A property's bytes, freed with XFree.
struct Property {
  explicit Property(const Xlib &x) : x_(x) {}
  ~Property() {
    if (data) x_.free(data);
  }
  Property(const Property &) = delete;
  Property &operator=(const Property &) = delete;

  bool Read(x11::Display *display, x11::Window w, x11::Atom property, long maxLongs) {
    return x_.getWindowProperty(display, w, property, 0, maxLongs, x11::kFalse,
                                x11::kAnyPropertyType, &type, &format, &count, &bytesAfter,
                                &data) == x11::kSuccess &&
           type != x11::kNone;
  }

  x11::Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long bytesAfter = 0;
  unsigned char *data = nullptr;

 private:
  const Xlib &x_;
};

// The top-level window that holds w: the child of the root it descends from.
bool TopLevel(const Connection &c, x11::Window &w) {
  for (int depth = 0; depth < 64; ++depth) {
    x11::Window root = 0, parent = 0;
    x11::Window *children = nullptr;
    unsigned int count = 0;
    if (!c.x().queryTree(c.display(), w, &root, &parent, &children, &count)) return false;
    if (children) c.x().free(children);
    if (parent == root || parent == x11::kNone) return true;
    w = parent;
  }
  return false;
}

// The front window: the window manager's active window when it names one
// (_NET_ACTIVE_WINDOW of the root), else the top-level window that has the
// input focus. False when there is none.
bool FrontWindow(const Connection &c, x11::Window &front) {
  x11::Atom active = c.x().internAtom(c.display(), "_NET_ACTIVE_WINDOW", x11::kTrue);
  if (active != x11::kNone) {
    Property p(c.x());
    if (p.Read(c.display(), c.root(), active, 1)) {
      if (p.type != x11::kAtomWindow || p.format != 32 || p.count != 1) return false;
      unsigned long w = 0;
      memcpy(&w, p.data, sizeof w);  // format 32 comes as a C long
      front = w;
      return front != x11::kNone;
    }
  }
  x11::Window focus = x11::kNone;
  int revertTo = 0;
  c.x().getInputFocus(c.display(), &focus, &revertTo);
  // No window, the focus following the pointer, or the desktop itself.
  if (focus == x11::kNone || focus == x11::kPointerRoot || focus == c.root()) return false;
  front = focus;
  return TopLevel(c, front);
}

// The pointer in the coordinates of the front window's content area.
bool PointerInFrontWindow(int32_t &x, int32_t &y) {
  Connection c;
  if (!c) return false;
  int rootX = 0, rootY = 0;
  unsigned int mask = 0;
  x11::Window front = x11::kNone;
  if (!c.Pointer(rootX, rootY, mask) || !FrontWindow(c, front)) return false;
  int frontX = 0, frontY = 0;
  x11::Window child = 0;
  if (!c.x().translateCoordinates(c.display(), c.root(), front, rootX, rootY, &frontX, &frontY,
                                  &child)) {
    return false;
  }
  x = frontX;
  y = frontY;
  return true;
}

RBBoolean ButtonIsDown(unsigned int buttonMask) {
  Connection c;
  int x = 0, y = 0;
  unsigned int mask = 0;
  return c && c.Pointer(x, y, mask) && (mask & buttonMask) != 0 ? 1 : 0;
}

// The desktop settings VornhaldEvents reports, from the XSETTINGS manager.
enum Setting { kCursorBlink, kDoubleClickTime, kDoubleClickDistance, kDragThreshold, kSettings };

const char *const kSettingNames[kSettings] = {
    "Net/CursorBlink", "Net/DoubleClickTime", "Net/DoubleClickDistance",
    "Net/DndDragThreshold"};

// GTK's documented defaults, for a desktop whose settings manager does not
// say: the cursor blinks, 400 ms, 5 pixels, 8 pixels.
const int32_t kDefaults[kSettings] = {1, 400, 5, 8};

// One setting of the desktop; false when there is no display.
bool DesktopSetting(Setting which, int32_t &value) {
  Connection c;
  if (!c) return false;
  int32_t settings[kSettings];
  memcpy(settings, kDefaults, sizeof settings);
  char selectionName[32];
  snprintf(selectionName, sizeof selectionName, "_XSETTINGS_S%d",
           c.x().defaultScreen(c.display()));
  // Atoms nobody has made yet mean no manager: asked, not made.
  x11::Atom selection = c.x().internAtom(c.display(), selectionName, x11::kTrue);
  x11::Atom property = c.x().internAtom(c.display(), "_XSETTINGS_SETTINGS", x11::kTrue);
  x11::Window manager = selection ? c.x().getSelectionOwner(c.display(), selection) : x11::kNone;
  if (manager != x11::kNone && property != x11::kNone) {
    Property p(c.x());
    // Up to 256 KiB, far more than any desktop's settings.
    if (p.Read(c.display(), manager, property, 65536) && p.type == property && p.format == 8 &&
        p.data) {
      xsettings::ReadIntegers(p.data, p.count, kSettingNames, kSettings, settings);
    }
  }
  value = settings[which];
  return true;
}

// A number setting: 0 when there is no display.
int32_t DesktopNumber(Setting which) {
  int32_t value = 0;
  return DesktopSetting(which, value) ? value : 0;
}

// Xlib takes a coordinate as an int and the protocol carries 16 bits of it:
// beyond that range the pointer goes to the edge, as on Windows, rather than
// to wherever the wrapped number points.
int ToWireCoordinate(double value) {
  int32_t v = desktop_input::ToScreenCoordinate(value);
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return v;
}

}  // namespace

void VornhaldEvents_SetMouse(double x, double y) {
  Connection c;
  if (!c) return;
  c.x().warpPointer(c.display(), x11::kNone, c.root(), 0, 0, 0, 0, ToWireCoordinate(x),
                    ToWireCoordinate(y));
  c.x().sync(c.display(), x11::kFalse);
}

REALobject VornhaldEvents_GetMouse() { return desktop_input::NewPoint(&PointerInFrontWindow); }

// True when the caret does not blink, as on Windows.
RBBoolean VornhaldEvents_CursorBlink() {
  int32_t blinks = 1;
  return DesktopSetting(kCursorBlink, blinks) && blinks == 0 ? 1 : 0;
}

RBInteger VornhaldEvents_DoubleClickTime() { return DesktopNumber(kDoubleClickTime) / 16; }

RBBoolean VornhaldEvents_LeftButtonIsDown() { return ButtonIsDown(x11::kButton1Mask); }
RBBoolean VornhaldEvents_RightButtonIsDown() { return ButtonIsDown(x11::kButton3Mask); }
RBBoolean VornhaldEvents_MiddleButtonIsDown() { return ButtonIsDown(x11::kButton2Mask); }

RBInteger VornhaldEvents_DoubleClickDistance() { return DesktopNumber(kDoubleClickDistance); }

RBInteger VornhaldEvents_DragThreshold() { return DesktopNumber(kDragThreshold); }
