// VornhaldEvents in the library Linux ships, against a real X server: each
// test program runs on an Xvfb display of its own with no window manager
// (on_xvfb.sh). The test makes windows, moves the focus, presses buttons
// through XTEST and plays the XSETTINGS manager on its own connection, and
// reads the pointer back with XQueryPointer.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "events_fixture.h"

// After GoogleTest: Xlib defines macros (None, Bool, ...) that its names use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vhtest {
namespace {

using Strings = std::vector<std::string>;

// An XSETTINGS property, written in either byte order.
class SettingsBytes {
 public:
  explicit SettingsBytes(bool bigEndian = false) : bigEndian_(bigEndian) {}
  SettingsBytes &Int(const std::string &name, int32_t value) {
    Head(0, name);
    Card(4, static_cast<uint32_t>(value));
    return *this;
  }
  SettingsBytes &String(const std::string &name, const std::string &text) {
    Head(1, name);
    Card(4, static_cast<uint32_t>(text.size()));
    Text(text);
    return *this;
  }
  SettingsBytes &Color(const std::string &name) {
    Head(2, name);
    for (int i = 0; i < 4; ++i) Card(2, 0xFFFF);
    return *this;
  }
  // The whole property; `count` overrides the number of settings it claims.
  std::vector<uint8_t> Bytes(int64_t count = -1) const {
    SettingsBytes header(bigEndian_);
    header.body_.push_back(bigEndian_ ? 1 : 0);
    header.body_.insert(header.body_.end(), 3, 0);
    header.Card(4, 7);  // serial
    header.Card(4, count < 0 ? settings_ : static_cast<uint32_t>(count));
    std::vector<uint8_t> all = header.body_;
    all.insert(all.end(), body_.begin(), body_.end());
    return all;
  }

 private:
  void Head(uint8_t type, const std::string &name) {
    body_.push_back(type);
    body_.push_back(0);
    Card(2, static_cast<uint32_t>(name.size()));
    Text(name);
    Card(4, 3);  // serial of the last change
    ++settings_;
  }
  void Text(const std::string &text) {
    body_.insert(body_.end(), text.begin(), text.end());
    body_.insert(body_.end(), (4 - text.size() % 4) % 4, 0);
  }
  void Card(int bytes, uint32_t value) {
    for (int i = 0; i < bytes; ++i) {
      int shift = 8 * (bigEndian_ ? bytes - 1 - i : i);
      body_.push_back(static_cast<uint8_t>(value >> shift));
    }
  }
  bool bigEndian_;
  std::vector<uint8_t> body_;
  uint32_t settings_ = 0;
};

class X11Events : public ShippedEvents {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "no X display: run under on_xvfb.sh";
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
  std::pair<int, int> Pointer() {
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display_, root_, &root, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
  }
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

TEST_F(X11Events, ButtonsFollowTheRealButtons) {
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

// A display of its own in front of the test's Xvfb: it passes one client's
// bytes both ways and drops the connection, as a dying server would, when
// the client's first QueryPointer request arrives (after the connection's
// setup, in the middle of a call).
class DroppingDisplay {
 public:
  explicit DroppingDisplay(const std::string &serverSocket) {
    for (number_ = 59000; number_ > 58000; --number_) {
      path_ = "/tmp/.X11-unix/X" + std::to_string(number_);
      struct stat st;
      if (stat(path_.c_str(), &st) == 0) continue;
      listener_ = Listen(path_);
      if (listener_ >= 0) break;
    }
    thread_ = std::thread([this, serverSocket] { Serve(serverSocket); });
  }
  ~DroppingDisplay() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
    unlink(path_.c_str());
  }
  std::string Name() const { return ":" + std::to_string(number_); }
  bool Dropped() const { return dropped_; }

 private:
  static int Listen(const std::string &path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(fd, 1) != 0) {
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
  void Serve(const std::string &serverSocket) {
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    int server = Connect(serverSocket);
    std::vector<uint8_t> pending;  // the client's bytes not yet passed on
    bool setupDone = false;
    bool bigEndian = false;
    for (;;) {
      pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (poll(fds, 2, 5000) <= 0) break;
      uint8_t buffer[65536];
      if (fds[1].revents) {
        ssize_t n = read(server, buffer, sizeof buffer);
        if (n <= 0 || write(client, buffer, static_cast<size_t>(n)) != n) break;
      }
      if (!fds[0].revents) continue;
      ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      pending.insert(pending.end(), buffer, buffer + n);
      // Pass on whole requests; drop at QueryPointer (opcode 38).
      for (;;) {
        size_t length = 0;
        if (!setupDone) {
          if (pending.size() < 12) break;
          bigEndian = pending[0] == 'B';
          size_t name = Card16(pending, 6, bigEndian), data = Card16(pending, 8, bigEndian);
          length = 12 + ((name + 3) & ~size_t{3}) + ((data + 3) & ~size_t{3});
        } else {
          if (pending.size() < 4) break;
          if (pending[0] == 38) {
            dropped_ = true;
            close(client);
            close(server);
            return;
          }
          length = 4 * Card16(pending, 2, bigEndian);
          if (length == 0) {  // BIG-REQUESTS: a 32-bit length follows
            if (pending.size() < 8) break;
            length = 4 * (Card16(pending, bigEndian ? 4 : 6, bigEndian) << 16 |
                          Card16(pending, bigEndian ? 6 : 4, bigEndian));
          }
        }
        if (pending.size() < length) break;
        if (write(server, pending.data(), length) != static_cast<ssize_t>(length)) break;
        pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(length));
        setupDone = true;
      }
    }
    close(client);
    close(server);
  }
  static size_t Card16(const std::vector<uint8_t> &b, size_t at, bool bigEndian) {
    return bigEndian ? size_t{b[at]} << 8 | b[at + 1] : size_t{b[at + 1]} << 8 | b[at];
  }

  int number_ = 0;
  std::string path_;
  int listener_ = -1;
  std::atomic<bool> dropped_{false};
  std::thread thread_;
};

TEST_F(X11Events, AConnectionBrokenMidCallDoesNotEndTheProcess) {
  std::string display = getenv("DISPLAY");
  MovePointer(200, 100);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XSync(display_, False);
  {
    DroppingDisplay dropping("/tmp/.X11-unix/X" + display.substr(1));
    setenv("DISPLAY", dropping.Name().c_str(), 1);
    // The button is down, but the connection breaks before the answer.
    EXPECT_EQ(left(), 0);
    EXPECT_TRUE(dropping.Dropped());
  }
  setenv("DISPLAY", display.c_str(), 1);
  // The next call has a connection of its own, and the process's handlers
  // are as they were.
  EXPECT_EQ(left(), 1);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
}

}  // namespace
}  // namespace vhtest
