// VornhaldEvents in the library Linux ships, against a real X server: each
// test program runs on an Xvfb display of its own with no window manager
// (on_xvfb_x11.sh). The test makes windows, moves the focus, presses buttons
// through XTEST and plays the XSETTINGS manager on its own connection, and
// reads the pointer back with XQueryPointer.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "events_fixture.h"
#include "fake_x_server_x11.h"
#include "xsettings_bytes_x11.h"

namespace vhtest {
// Before Xlib, which makes Success a macro.
inline std::vector<uint8_t> SetUpAndSilence() { return setup_reply::Success(); }
}  // namespace vhtest

// After GoogleTest: Xlib defines macros (None, Bool, ...) that its names use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vhtest {
namespace {

using Strings = std::vector<std::string>;

// The pointer on the root window of the display's default screen.
std::pair<int, int> PointerOn(Display *display) {
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
  return {x, y};
}

class X11Events : public ShippedEvents {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "no X display: run under on_xvfb_x11.sh";
    root_ = DefaultRootWindow(display_);
    ShippedEvents::SetUp();
  }
  void TearDown() override {
    ShippedEvents::TearDown();
    if (display_) XCloseDisplay(display_);
  }

  // A mapped top-level window (no window manager: it stays where it is put).
  Window NewWindow(int x, int y, unsigned width, unsigned height, Window parent = 0) {
    Window w = XCreateSimpleWindow(display_, parent ? parent : root_, x, y, width, height, 0, 0, 0);
    XMapWindow(display_, w);
    XSync(display_, False);
    return w;
  }
  void Focus(Window w) {
    XSetInputFocus(display_, w, RevertToNone, CurrentTime);
    XSync(display_, False);
  }
  void SetActiveWindow(Window w) {
    Atom active = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    unsigned long value = w;
    XChangeProperty(display_, root_, active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&value), 1);
    XSync(display_, False);
  }
  std::pair<int, int> Pointer() { return PointerOn(display_); }
  void MovePointer(int x, int y) {
    XWarpPointer(display_, None, root_, 0, 0, 0, 0, x, y);
    XSync(display_, False);
  }
  // GetMouse's point, or nullopt for nil; the point goes back to the host.
  std::optional<std::pair<int, int>> Mouse() {
    REALobject point = getMouse();
    if (!point) return std::nullopt;
    standin::Host::PointValue value = host().Point(point);
    EXPECT_TRUE(value.constructed);
    host().Release(point);
    return std::make_pair(static_cast<int>(value.x), static_cast<int>(value.y));
  }
  // Becomes the XSETTINGS manager of screen 0, with this property.
  void OwnSettings(const std::vector<uint8_t> &property) {
    Window manager = XCreateSimpleWindow(display_, root_, 0, 0, 1, 1, 0, 0, 0);
    Atom settings = XInternAtom(display_, "_XSETTINGS_SETTINGS", False);
    XChangeProperty(display_, manager, settings, settings, 8, PropModeReplace, property.data(),
                    static_cast<int>(property.size()));
    XSetSelectionOwner(display_, XInternAtom(display_, "_XSETTINGS_S0", False), manager,
                       CurrentTime);
    XSync(display_, False);
  }
  struct Answers {
    RBBoolean cursorBlink;
    RBInteger doubleClickTime, doubleClickDistance, dragThreshold;
    bool operator==(const Answers &o) const {
      return cursorBlink == o.cursorBlink && doubleClickTime == o.doubleClickTime &&
             doubleClickDistance == o.doubleClickDistance && dragThreshold == o.dragThreshold;
    }
  };
  Answers Settings() {
    return {cursorBlink(), doubleClickTime(), doubleClickDistance(), dragThreshold()};
  }

  Display *display_ = nullptr;
  Window root_ = 0;
};

TEST_F(X11Events, SetMouseMovesThePointerTruncatingTowardZero) {
  struct Case {
    double x, y;
    int px, py;
  } cases[] = {
      {100.9, 50.2, 100, 50},
      {640.7, 0.999, 640, 0},
      {-0.9, 12.5, 0, 12},
      // Past the screen the server keeps the pointer at the edge; past the
      // 16 bits the protocol carries, the coordinate must not wrap round
      // (65636 would arrive as 100).
      {65636.0, 65586.0, 1279, 1023},
      {1e12, -1e12, 1279, 0},
  };
  for (const Case &c : cases) {
    MovePointer(500, 500);
    setMouse(c.x, c.y);
    EXPECT_EQ(Pointer(), std::make_pair(c.px, c.py)) << c.x << ", " << c.y;
  }
}

TEST_F(X11Events, GetMouseIsInTheFocusedWindowsCoordinates) {
  Window w = NewWindow(100, 80, 200, 150);
  Focus(w);
  struct Case {
    int x, y;
    std::pair<int, int> expected;
  } cases[] = {{100, 80, {0, 0}}, {90, 100, {-10, 20}}, {250, 200, {150, 120}}};
  for (const Case &c : cases) {
    MovePointer(c.x, c.y);
    EXPECT_EQ(Mouse(), std::make_optional(c.expected)) << c.x << ", " << c.y;
  }
  // The host calls of a start's first GetMouse, and a new Point each time.
  host().ClearLog();
  REALobject first = getMouse();
  REALobject second = getMouse();
  EXPECT_NE(first, second);
  EXPECT_EQ(host().Calls(), (Strings{
                                "CreateInstance(REALbasic.Point) -> Point#4",
                                "Point#4.Constructor(150, 120)",
                                "CreateInstance(REALbasic.Point) -> Point#5",
                                "Point#5.Constructor(150, 120)",
                            }));
  host().Release(first);
  host().Release(second);
}

TEST_F(X11Events, GetMouseUsesTheTopLevelWindowOfAFocusedChild) {
  Window w = NewWindow(100, 80, 200, 150);
  Window child = NewWindow(20, 30, 50, 50, w);
  Focus(child);
  MovePointer(100, 80);
  EXPECT_EQ(Mouse(), std::make_optional(std::make_pair(0, 0)));
}

TEST_F(X11Events, GetMouseIsNilWithoutAFocusedWindow) {
  NewWindow(100, 80, 200, 150);
  MovePointer(150, 100);
  for (Window focus : {Window(None), Window(PointerRoot), root_}) {
    Focus(focus);
    host().ClearLog();
    EXPECT_EQ(Mouse(), std::nullopt) << focus;
    // The Point made for the answer went back to the host.
    ASSERT_FALSE(host().Calls().empty());
    EXPECT_EQ(host().Calls().back().rfind("REALUnlockObject(Point#", 0), 0u);
  }
}

TEST_F(X11Events, GetMouseFollowsTheWindowManagersActiveWindow) {
  Window focused = NewWindow(100, 80, 200, 150);
  Window active = NewWindow(400, 300, 200, 150);
  Focus(focused);
  MovePointer(410, 320);
  SetActiveWindow(active);
  EXPECT_EQ(Mouse(), std::make_optional(std::make_pair(10, 20)));
  // The manager says no window is active.
  SetActiveWindow(None);
  EXPECT_EQ(Mouse(), std::nullopt);
  // It names a window that is gone: the server answers with an error, which
  // must not reach Xlib's process-wide handler (that one ends the process).
  XDestroyWindow(display_, active);
  SetActiveWindow(active);
  EXPECT_EQ(Mouse(), std::nullopt);
  // The plugin still works afterwards.
  SetActiveWindow(focused);
  EXPECT_EQ(Mouse(), std::make_optional(std::make_pair(310, 240)));
}

// The server holds the buttons' state, so every thread reads the same.
TEST_F(X11Events, ButtonsFollowTheRealButtonsOnEveryThread) {
  struct Case {
    unsigned button;  // X's numbering: 1 left, 2 middle, 3 right
    RBBoolean left, middle, right;
  } cases[] = {{1, 1, 0, 0}, {2, 0, 1, 0}, {3, 0, 0, 1}};
  for (const Case &c : cases) {
    XTestFakeButtonEvent(display_, c.button, True, CurrentTime);
    XSync(display_, False);
    EXPECT_EQ(left(), c.left) << c.button;
    EXPECT_EQ(middle(), c.middle) << c.button;
    EXPECT_EQ(right(), c.right) << c.button;
    RBBoolean onOther[3] = {9, 9, 9};
    std::thread other([&] { onOther[0] = left(), onOther[1] = middle(), onOther[2] = right(); });
    other.join();
    EXPECT_EQ(onOther[0], c.left) << c.button << " on another thread";
    EXPECT_EQ(onOther[1], c.middle) << c.button << " on another thread";
    EXPECT_EQ(onOther[2], c.right) << c.button << " on another thread";
    XTestFakeButtonEvent(display_, c.button, False, CurrentTime);
    XSync(display_, False);
    EXPECT_EQ(left() | middle() | right(), 0) << c.button;
  }
}

TEST_F(X11Events, SettingsAreGtksDefaultsWithoutASettingsManager) {
  // Blinking (False), 400 ms (25 sixteenths), 5 and 8 pixels.
  EXPECT_EQ(Settings(), (Answers{0, 25, 5, 8}));
}

TEST_F(X11Events, SettingsComeFromTheSettingsManager) {
  for (bool bigEndian : {false, true}) {
    SettingsBytes bytes(bigEndian);
    bytes.String("Net/ThemeName", "Adwaita")
        .Int("Net/CursorBlink", 0)
        .Color("Gtk/Color")
        .Int("Net/DoubleClickTime", 250)
        .Int("Net/DoubleClickDistance", 3)
        .String("Gtk/FontName", "Sans 10")
        .Int("Net/DndDragThreshold", 12);
    OwnSettings(bytes.Bytes());
    EXPECT_EQ(Settings(), (Answers{1, 15, 3, 12})) << "big-endian " << bigEndian;
  }
  // A blinking cursor; a time under 16 ms is 0.
  OwnSettings(SettingsBytes().Int("Net/CursorBlink", 1).Int("Net/DoubleClickTime", 15).Bytes());
  EXPECT_EQ(Settings(), (Answers{0, 0, 5, 8}));
}

TEST_F(X11Events, SettingsSurviveABadProperty) {
  std::vector<uint8_t> full = SettingsBytes()
                                  .Int("Net/DoubleClickTime", 800)
                                  .Int("Net/DoubleClickDistance", 9)
                                  .Int("Net/DndDragThreshold", 20)
                                  .Bytes();
  std::vector<uint8_t> cut(full.begin(), full.end() - 6);  // inside the last setting
  std::vector<uint8_t> lyingName = SettingsBytes().Int("Net/DoubleClickTime", 800).Bytes();
  lyingName[12 + 2] = 0xFF;  // a name length far past the end
  lyingName[12 + 3] = 0xFF;
  std::vector<uint8_t> badOrder = full;
  badOrder[0] = 7;
  std::vector<uint8_t> unknownType = SettingsBytes().Int("Net/DoubleClickTime", 800)
                                         .Int("Net/DoubleClickDistance", 9).Bytes();
  unknownType[12 + 32] = 9;  // the second setting's type
  struct Case {
    const char *what;
    std::vector<uint8_t> property;
    Answers expected;
  } cases[] = {
      {"the settings before the cut stand", cut, {0, 50, 9, 8}},
      {"more settings claimed than there are", SettingsBytes().Int("Net/DoubleClickTime", 800)
                                                   .Bytes(1000000), {0, 50, 5, 8}},
      {"a name longer than the property", lyingName, {0, 25, 5, 8}},
      {"an unknown byte order", badOrder, {0, 25, 5, 8}},
      {"a type of unknown size", unknownType, {0, 50, 5, 8}},
      {"an integer given as text", SettingsBytes().String("Net/DoubleClickTime", "800").Bytes(),
       {0, 25, 5, 8}},
      // A time is never negative: read as not set.
      {"a negative time", SettingsBytes().Int("Net/DoubleClickTime", -1600).Bytes(),
       {0, 25, 5, 8}},
      {"shorter than its header", {0, 0, 0}, {0, 25, 5, 8}},
      {"empty", {}, {0, 25, 5, 8}},
  };
  for (const Case &c : cases) {
    OwnSettings(c.property);
    EXPECT_EQ(Settings(), c.expected) << c.what;
  }
}

TEST_F(X11Events, WithoutDisplayNothingIsAskedOfTheServer) {
  std::string display = getenv("DISPLAY");
  MovePointer(200, 100);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XSync(display_, False);
  unsetenv("DISPLAY");
  setMouse(10, 10);
  EXPECT_EQ(left(), 0);
  EXPECT_EQ(Settings(), (Answers{0, 0, 0, 0}));
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_EQ(Pointer(), std::make_pair(200, 100));
  EXPECT_EQ(left(), 1);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
}

// A display of its own in front of the test's Xvfb: it passes its clients'
// bytes both ways, counts the clients, and, when told, meets a client's
// QueryPointer request (after the connection's set-up, in the middle of a
// call) as a dying server would (drops the connection) or as a hung one
// would (passes nothing more, in either direction). Ending it drops every
// client, as a server that goes away does.
class Proxy {
 public:
  enum Mode { kPass, kDropAtQueryPointer, kStallAtQueryPointer };

  explicit Proxy(const std::string &serverSocket, Mode mode = kPass, int number = 0)
      : serverSocket_(serverSocket), mode_(mode) {
    // A display number no other proxy of this process had: the plugin
    // leaves alone, for a while, a display that made it wait.
    static int next = 59000;
    for (number_ = number ? number : next; number_ > 58000; --number_) {
      path_ = "/tmp/.X11-unix/X" + std::to_string(number_);
      struct stat st;
      if (stat(path_.c_str(), &st) == 0) continue;
      listener_ = Listen(path_);
      if (listener_ >= 0 || number) break;
    }
    if (!number) next = number_ - 1;
    if (pipe(stop_) != 0) stop_[0] = stop_[1] = -1;
    thread_ = std::thread([this] { Serve(); });
  }
  ~Proxy() {
    if (write(stop_[1], "x", 1) != 1) {
    }
    thread_.join();
    close(listener_);
    close(stop_[0]);
    close(stop_[1]);
    unlink(path_.c_str());
  }
  std::string Name() const { return ":" + std::to_string(number_); }
  int Number() const { return number_; }
  bool Met() const { return met_; }
  int Clients() const { return clients_; }

 private:
  struct Pair {
    int client, server;
    std::vector<uint8_t> pending;  // the client's bytes not yet passed on
    bool setupDone = false, bigEndian = false, stalled = false;
  };
  static int Listen(const std::string &path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(fd, 8) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  static int Connect(const std::string &path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  // Passes on the client's whole requests; false to drop the pair.
  bool PassRequests(Pair &p) {
    for (;;) {
      size_t length = 0;
      if (!p.setupDone) {
        if (p.pending.size() < 12) return true;
        p.bigEndian = p.pending[0] == 'B';
        size_t name = Card16(p.pending, 6, p.bigEndian), data = Card16(p.pending, 8, p.bigEndian);
        length = 12 + ((name + 3) & ~size_t{3}) + ((data + 3) & ~size_t{3});
      } else {
        if (p.pending.size() < 4) return true;
        if (p.pending[0] == 38 && mode_ != kPass) {  // QueryPointer
          met_ = true;
          if (mode_ == kDropAtQueryPointer) return false;
          p.stalled = true;
          return true;
        }
        length = 4 * Card16(p.pending, 2, p.bigEndian);
        if (length == 0) {  // BIG-REQUESTS: a 32-bit length follows
          if (p.pending.size() < 8) return true;
          length = 4 * (Card16(p.pending, p.bigEndian ? 4 : 6, p.bigEndian) << 16 |
                        Card16(p.pending, p.bigEndian ? 6 : 4, p.bigEndian));
        }
      }
      if (p.pending.size() < length) return true;
      if (write(p.server, p.pending.data(), length) != static_cast<ssize_t>(length)) return false;
      p.pending.erase(p.pending.begin(), p.pending.begin() + static_cast<ptrdiff_t>(length));
      p.setupDone = true;
    }
  }
  void Serve() {
    std::vector<Pair> pairs;
    for (;;) {
      std::vector<pollfd> fds = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      for (const Pair &p : pairs) {
        short events = p.stalled ? 0 : POLLIN;
        fds.push_back({p.client, events, 0});
        fds.push_back({p.server, events, 0});
      }
      if (poll(fds.data(), fds.size(), -1) <= 0 || fds[0].revents) break;
      if (fds[1].revents) {
        int client = accept(listener_, nullptr, nullptr);
        if (client >= 0) {
          ++clients_;
          pairs.push_back({client, Connect(serverSocket_), {}});
        }
      }
      for (size_t i = 0; i < pairs.size() && 2 + 2 * i + 1 < fds.size(); ++i) {
        Pair &p = pairs[i];
        bool keep = true;
        uint8_t buffer[65536];
        if (fds[2 + 2 * i + 1].revents) {
          ssize_t n = read(p.server, buffer, sizeof buffer);
          keep = n > 0 && write(p.client, buffer, static_cast<size_t>(n)) == n;
        }
        if (keep && fds[2 + 2 * i].revents) {
          ssize_t n = read(p.client, buffer, sizeof buffer);
          if (n > 0) p.pending.insert(p.pending.end(), buffer, buffer + n);
          keep = n > 0 && PassRequests(p);
        }
        if (!keep) {
          close(p.client);
          close(p.server);
          p.client = p.server = -1;
        }
      }
      pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                                 [](const Pair &p) { return p.client < 0; }),
                  pairs.end());
    }
    for (const Pair &p : pairs) {
      close(p.client);
      close(p.server);
    }
  }
  static size_t Card16(const std::vector<uint8_t> &b, size_t at, bool bigEndian) {
    return bigEndian ? size_t{b[at]} << 8 | b[at + 1] : size_t{b[at + 1]} << 8 | b[at];
  }

  std::string serverSocket_;
  Mode mode_;
  int number_ = 0;
  std::string path_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::atomic<bool> met_{false};
  std::atomic<int> clients_{0};
  std::thread thread_;
};

// A second X server, Xvfb at 800x600 (the test's own is 1280x1024), which
// ends with this object; Name() is empty when it did not start.
class OtherServer {
 public:
  OtherServer() {
    int ready[2];
    if (pipe(ready) != 0) return;
    std::string fd = std::to_string(ready[1]);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
             "-nolisten", "tcp", static_cast<char *>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    // The server writes its display number, and a newline, once it serves.
    std::string number;
    pollfd p = {ready[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&p, 1, 10000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    close(ready[0]);
    if (c == '\n' && !number.empty()) name_ = ":" + number;
  }
  ~OtherServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  OtherServer(const OtherServer &) = delete;
  OtherServer &operator=(const OtherServer &) = delete;
  const std::string &Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The tests below put a proxy between the plugin and the test's Xvfb, with
// the left button held down (so a call that reaches the server answers 1).
class ProxiedEvents : public X11Events {
 protected:
  void SetUp() override {
    X11Events::SetUp();
    display_name_ = getenv("DISPLAY");
    server_socket_ = "/tmp/.X11-unix/X" + display_name_.substr(1);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
  }
  void TearDown() override {
    setenv("DISPLAY", display_name_.c_str(), 1);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
    X11Events::TearDown();
  }
  std::string display_name_, server_socket_;
};

TEST_F(ProxiedEvents, AConnectionBrokenMidCallDoesNotEndTheProcess) {
  {
    Proxy dropping(server_socket_, Proxy::kDropAtQueryPointer);
    setenv("DISPLAY", dropping.Name().c_str(), 1);
    // The button is down, but the connection breaks before the answer.
    EXPECT_EQ(left(), 0);
    EXPECT_TRUE(dropping.Met());
  }
  setenv("DISPLAY", display_name_.c_str(), 1);
  // The next call opens a connection of its own, and the process's
  // handlers are as they were.
  EXPECT_EQ(left(), 1);
}

TEST_F(ProxiedEvents, OneConnectionServesEveryCall) {
  Proxy proxy(server_socket_);
  setenv("DISPLAY", proxy.Name().c_str(), 1);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(left(), 1) << i;
  EXPECT_EQ(Settings(), (Answers{0, 25, 5, 8}));
  setMouse(20, 30);
  EXPECT_EQ(Pointer(), std::make_pair(20, 30));
  // The probe's set-up exchange, and Xlib's connection.
  EXPECT_EQ(proxy.Clients(), 2);
}

TEST_F(ProxiedEvents, TheConnectionIsOpenedAgainAfterTheServerGoes) {
  int number;
  {
    Proxy first(server_socket_);
    number = first.Number();
    setenv("DISPLAY", first.Name().c_str(), 1);
    EXPECT_EQ(left(), 1);
  }
  // Gone: the kept connection breaks in the call, which answers neutrally.
  EXPECT_EQ(left(), 0);
  EXPECT_EQ(left(), 0);  // and nobody is there yet
  Proxy second(server_socket_, Proxy::kPass, number);
  ASSERT_EQ(second.Number(), number);
  EXPECT_EQ(left(), 1);
  EXPECT_EQ(second.Clients(), 2);
}

// A server that stops answering an open connection: the call gives up at
// its deadline (about two seconds), the display is left alone for a few
// seconds, and other threads are not held for long.
TEST_F(ProxiedEvents, AServerThatStopsAnsweringCostsOneBoundedWait) {
  Proxy hung(server_socket_, Proxy::kStallAtQueryPointer);
  setenv("DISPLAY", hung.Name().c_str(), 1);
  EXPECT_EQ(Settings(), (Answers{0, 25, 5, 8}));  // opened, and answering
  Clock::time_point start = Clock::now();
  RBBoolean other = 1;
  double otherSeconds = 0;
  std::thread second;
  RBBoolean down = 1;
  std::thread first([&] { down = left(); });
  while (!hung.Met()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  second = std::thread([&] {
    Clock::time_point s = Clock::now();
    other = right();
    otherSeconds = Since(s);
  });
  first.join();
  second.join();
  EXPECT_EQ(down, 0);
  EXPECT_EQ(other, 0);
  EXPECT_LT(Since(start), 5.0);
  EXPECT_LT(otherSeconds, 5.0);
  start = Clock::now();
  EXPECT_EQ(left(), 0);
  EXPECT_LT(Since(start), 0.5);  // left alone for now
  EXPECT_EQ(hung.Clients(), 2);
}

// DISPLAY is read at every call: a call after it changed asks the server it
// names now, and one after it changed back asks the first again.
TEST_F(ProxiedEvents, EveryCallAsksTheServerDisplayNamesNow) {
  OtherServer other;
  ASSERT_FALSE(other.Name().empty()) << "the second Xvfb did not start";
  Display *second = XOpenDisplay(other.Name().c_str());
  ASSERT_NE(second, nullptr);
  MovePointer(500, 500);
  XWarpPointer(second, None, DefaultRootWindow(second), 0, 0, 0, 0, 10, 20);
  XSync(second, False);

  EXPECT_EQ(left(), 1);  // held down on the first server only
  setenv("DISPLAY", other.Name().c_str(), 1);
  EXPECT_EQ(left(), 0);
  setMouse(5000, 5000);  // kept at the second screen's edge
  EXPECT_EQ(PointerOn(second), std::make_pair(799, 599));
  EXPECT_EQ(Pointer(), std::make_pair(500, 500));
  setenv("DISPLAY", display_name_.c_str(), 1);
  EXPECT_EQ(left(), 1);
  setMouse(5000, 5000);
  EXPECT_EQ(Pointer(), std::make_pair(1279, 1023));
  EXPECT_EQ(PointerOn(second), std::make_pair(799, 599));
  XCloseDisplay(second);
}

// A server that completes the set-up and then stalls holds Xlib's opening
// on a thread of the plugin's; when it goes, that opening meets a broken
// connection inside XOpenDisplay, which must end neither the process nor
// the plugin's use of another display (nothing of Xlib's is left held).
TEST_F(ProxiedEvents, AnOpeningThatBreaksInsideXlibLeavesTheOtherDisplaysWorking) {
  {
    FakeXServer stalling(SetUpAndSilence());
    setenv("DISPLAY", stalling.Display().c_str(), 1);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(left(), 0);
    EXPECT_LT(Since(start), 4.0);
    EXPECT_EQ(stalling.Accepted(), 2);  // the probe's, and Xlib's
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  setenv("DISPLAY", display_name_.c_str(), 1);
  Clock::time_point start = Clock::now();
  EXPECT_EQ(left(), 1);
  EXPECT_LT(Since(start), 1.0);
  setMouse(33, 44);
  EXPECT_EQ(Pointer(), std::make_pair(33, 44));
}

// The inodes of the sockets this process holds.
std::set<std::string> SocketsHeld() {
  std::set<std::string> sockets;
  DIR *fds = opendir("/proc/self/fd");
  if (!fds) return sockets;
  while (dirent *entry = readdir(fds)) {
    char target[64] = {};
    std::string path = std::string("/proc/self/fd/") + entry->d_name;
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)).rfind("socket:", 0) == 0) {
      sockets.insert(target);
    }
  }
  closedir(fds);
  return sockets;
}

// A forked child holds no descriptor of its parent's connection: the socket
// is closed in the child as the fork is made, before any call of its own.
TEST_F(X11Events, AForkedChildHoldsNoSocketOfItsParentsConnection) {
  std::string display = getenv("DISPLAY");
  unsetenv("DISPLAY");
  EXPECT_EQ(left(), 0);  // no connection kept now
  std::set<std::string> before = SocketsHeld();
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_EQ(left(), 0);
  std::set<std::string> kept;
  for (const std::string &s : SocketsHeld()) {
    if (!before.count(s)) kept.insert(s);
  }
  ASSERT_EQ(kept.size(), 1u) << "the kept connection's socket";
  pid_t child = fork();
  if (child == 0) {
    int leaked = 0;
    for (const std::string &s : SocketsHeld()) leaked += kept.count(s) != 0;
    _exit(leaked);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child held the parent's X socket";
  EXPECT_EQ(SocketsHeld(), [&] {
    std::set<std::string> all = before;
    all.insert(kept.begin(), kept.end());
    return all;
  }()) << "the parent keeps its connection";
}

// A forked child never touches its parent's connection: it opens its own,
// and both work side by side.
TEST_F(ProxiedEvents, AForkedChildUsesAConnectionOfItsOwn) {
  Proxy proxy(server_socket_);
  setenv("DISPLAY", proxy.Name().c_str(), 1);
  ASSERT_EQ(left(), 1);
  ASSERT_EQ(proxy.Clients(), 2);
  // The first call started the library's watchdog thread. Under
  // AddressSanitizer a thread that is still starting holds a lock of the
  // sanitizer's own, which a child forked at that moment inherits held, and
  // the child's first thread then never runs. Let the start finish first:
  // this test is about the connections, not about that moment.
  usleep(100 * 1000);
  pid_t child = fork();
  if (child == 0) {
    int bad = 0;
    for (int i = 0; i < 200; ++i) bad += left() != 1;
    _exit(bad == 0 ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int bad = 0;
  for (int i = 0; i < 200; ++i) bad += left() != 1;
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(left(), 1);
  EXPECT_EQ(proxy.Clients(), 4);  // the child's probe and connection
}

}  // namespace
}  // namespace vhtest
