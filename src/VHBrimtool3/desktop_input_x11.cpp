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
// X must never end the host's process. Xlib's process-wide handlers end it
// on a protocol error (say, a window that vanished between two requests) and
// when a connection breaks, and the host's toolkit may have installed
// handlers of its own that do the same. So every call opens a connection of
// its own, uses it and closes it before returning:
// - protocol errors: a nameless extension is added to the connection
//   (XAddExtension) and its error procedure (XESetError) takes every error a
//   request meets there, so it never reaches the process-wide handler; the
//   request reports failure, and the method answers as if the thing it
//   asked for were not there. Only requests with a reply are made where an
//   error is possible (XWarpPointer to the root window cannot fail), since
//   Xlib offers such errors to the connection's extensions alone.
// - a broken connection (the server gone in the middle of a call): Xlib
//   calls the process-wide I/O error handler, then the connection's exit
//   handler, and either may end the process. Where libX11 has
//   XSetIOErrorExitHandler (1.7 and later), the call's connection gets an
//   exit handler that returns, and for the length of the call the
//   process-wide handler is one that returns for this connection and hands
//   every other connection to the handler it replaced, which is put back
//   before the call returns. The host's connections see no difference; only
//   a host thread that sets its own handler during one of these calls would
//   lose it. The broken connection then fails its requests and is closed.
//   Not covered: a connection that breaks inside XOpenDisplay itself (after
//   the server accepted it, before it can be given its exit handler), and
//   any broken connection with a libX11 older than 1.7; those end the
//   process as Xlib always has.
// The calls are made one at a time (a mutex): Xlib asks for XInitThreads
// before any concurrent use, which a plugin cannot arrange, and the handler
// above is process-wide. A connection costs about a millisecond here.
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <mutex>

#include "desktop_input.h"
#include "x11_seam.h"

namespace {

// The Xlib functions, found once; `usable` is false when the library or one
// of the functions is missing. The two I/O error functions may be null.
struct Xlib {
  bool usable = false;
  x11::OpenDisplayFn openDisplay = nullptr;
  x11::CloseDisplayFn closeDisplay = nullptr;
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

void KeepProcess(x11::Display *, void *) {}

// One call's X work at a time; the two below belong to the call in progress.
std::mutex gCallLock;
x11::Display *gCallDisplay = nullptr;
x11::IOErrorHandler gHostIOErrorHandler = nullptr;

// The process-wide I/O error handler while a call runs.
int CallIOError(x11::Display *display) {
  if (display == gCallDisplay || !gHostIOErrorHandler) return 0;
  return gHostIOErrorHandler(display);
}

// A connection to the display DISPLAY names, for one call, closed when the
// call ends; false when there is no library or no display.
class Connection {
 public:
  Connection() : x_(X()) {
    if (!x_.usable) return;
    lock_ = std::unique_lock<std::mutex>(gCallLock);
    display_ = x_.openDisplay(nullptr);
    if (!display_) return;
    if (x_.setIOErrorExitHandler) {
      x_.setIOErrorExitHandler(display_, &KeepProcess, nullptr);
      gCallDisplay = display_;
      gHostIOErrorHandler = x_.setIOErrorHandler(&CallIOError);
    }
    x11::ExtensionCodes *codes = x_.addExtension(display_);
    if (!codes) {
      // Without the error procedure a protocol error could end the process.
      Close();
      return;
    }
    x_.eSetError(display_, codes->extension, &TakeError);
    root_ = x_.rootWindow(display_, x_.defaultScreen(display_));
  }
  ~Connection() { Close(); }
  void Close() {
    if (!display_) return;
    x_.closeDisplay(display_);
    display_ = nullptr;
    if (gCallDisplay) {
      x_.setIOErrorHandler(gHostIOErrorHandler);
      gCallDisplay = nullptr;
      gHostIOErrorHandler = nullptr;
    }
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

struct Settings {
  int32_t value[kSettings];
};

// Reads an XSETTINGS property (the XSETTINGS specification): a byte order
// (0 least significant byte first, 1 most), three unused bytes, a serial,
// the number of settings, then each setting: type (0 integer, 1 string, 2
// colour), an unused byte, the name's length (16 bits), the name padded to
// a multiple of 4, the serial of its last change, and its value (an integer:
// 32 bits; a string: its length and its bytes padded to a multiple of 4; a
// colour: four 16-bit values). The property is another program's writing:
// every length is checked against the bytes there are, and a setting that
// does not fit ends the reading (the settings before it stand).
class SettingsReader {
 public:
  SettingsReader(const unsigned char *data, size_t size) : data_(data), size_(size) {}

  void Read(Settings &settings) {
    uint32_t order = 0, serial = 0, count = 0;
    if (!Byte(order) || order > 1) return;
    bigEndian_ = order == 1;
    if (!Skip(3) || !Card32(serial) || !Card32(count)) return;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t type = 0, nameLength = 0, lastChange = 0;
      if (!Byte(type) || !Skip(1) || !Card16(nameLength)) return;
      const char *name = reinterpret_cast<const char *>(data_ + at_);
      if (!Skip(Padded(nameLength)) || !Card32(lastChange)) return;
      if (type == 0) {
        uint32_t value = 0;
        if (!Card32(value)) return;
        for (int s = 0; s < kSettings; ++s) {
          if (strlen(kSettingNames[s]) == nameLength &&
              memcmp(kSettingNames[s], name, nameLength) == 0) {
            settings.value[s] = static_cast<int32_t>(value);
          }
        }
      } else if (type == 1) {
        uint32_t length = 0;
        if (!Card32(length) || !Skip(Padded(length))) return;
      } else if (type == 2) {
        if (!Skip(8)) return;
      } else {
        return;  // a type nobody knows the size of
      }
    }
  }

 private:
  static size_t Padded(uint32_t n) { return (static_cast<size_t>(n) + 3) & ~static_cast<size_t>(3); }
  bool Skip(size_t n) {
    if (n > size_ - at_) return false;
    at_ += n;
    return true;
  }
  bool Unsigned(size_t bytes, uint32_t &value) {
    if (bytes > size_ - at_) return false;
    value = 0;
    for (size_t i = 0; i < bytes; ++i) {
      uint32_t b = data_[at_ + (bigEndian_ ? i : bytes - 1 - i)];
      value = (value << 8) | b;
    }
    at_ += bytes;
    return true;
  }
  bool Byte(uint32_t &value) { return Unsigned(1, value); }
  bool Card16(uint32_t &value) { return Unsigned(2, value); }
  bool Card32(uint32_t &value) { return Unsigned(4, value); }

  const unsigned char *data_;
  size_t size_;
  size_t at_ = 0;
  bool bigEndian_ = false;
};

// One setting of the desktop; false when there is no display.
bool DesktopSetting(Setting which, int32_t &value) {
  Connection c;
  if (!c) return false;
  Settings settings;
  memcpy(settings.value, kDefaults, sizeof settings.value);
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
      SettingsReader(p.data, p.count).Read(settings);
    }
  }
  value = settings.value[which];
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
