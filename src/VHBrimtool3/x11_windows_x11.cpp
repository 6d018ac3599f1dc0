#include "x11_windows_x11.h"

#include <stdio.h>
#include <string.h>

#include "xsettings_x11.h"

namespace x11 {
namespace {

// A property's bytes, freed with XFree.
struct Property {
  explicit Property(const Xlib &x) : x_(x) {}
  ~Property() {
    if (data) x_.free(data);
  }
  Property(const Property &) = delete;
  Property &operator=(const Property &) = delete;

  bool Read(Display *display, Window w, Atom property, long maxLongs) {
    return x_.getWindowProperty(display, w, property, 0, maxLongs, kFalse,
                                kAnyPropertyType, &type, &format, &count, &bytesAfter,
                                &data) == kSuccess &&
           type != kNone;
  }

  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long bytesAfter = 0;
  unsigned char *data = nullptr;

 private:
  const Xlib &x_;
};

// The top-level window that holds w: the child of the root it descends from.
bool TopLevel(const Connection &c, Window &w) {
  for (int depth = 0; depth < 64; ++depth) {
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!c.x().queryTree(c.display(), w, &root, &parent, &children, &count)) return false;
    if (children) c.x().free(children);
    if (parent == root || parent == kNone) return true;
    w = parent;
  }
  return false;
}

// The front window: the window manager's active window when it names one
// (_NET_ACTIVE_WINDOW of the root), else the top-level window that has the
// input focus. False when there is none.
bool FrontWindow(const Connection &c, Window &front) {
  Atom active = c.x().internAtom(c.display(), "_NET_ACTIVE_WINDOW", kTrue);
  if (active != kNone) {
    Property p(c.x());
    if (p.Read(c.display(), c.root(), active, 1)) {
      if (p.type != kAtomWindow || p.format != 32 || p.count != 1) return false;
      unsigned long w = 0;
      memcpy(&w, p.data, sizeof w);  // format 32 comes as a C long
      front = w;
      return front != kNone;
    }
  }
  Window focus = kNone;
  int revertTo = 0;
  c.x().getInputFocus(c.display(), &focus, &revertTo);
  // No window, the focus following the pointer, or the desktop itself.
  if (focus == kNone || focus == kPointerRoot || focus == c.root()) return false;
  front = focus;
  return TopLevel(c, front);
}

}  // namespace

bool PointerInFrontWindow(int32_t &x, int32_t &y) {
  bool found = false;
  Use([&](const Connection &c) {
    int rootX = 0, rootY = 0;
    unsigned int mask = 0;
    Window front = kNone;
    if (!c.Pointer(rootX, rootY, mask) || !FrontWindow(c, front)) return;
    int frontX = 0, frontY = 0;
    Window child = 0;
    if (!c.x().translateCoordinates(c.display(), c.root(), front, rootX, rootY, &frontX,
                                    &frontY, &child)) {
      return;
    }
    x = frontX;
    y = frontY;
    found = true;
  });
  return found;
}

void ReadDesktopSettings(const Connection &c, const char *const names[], size_t count,
                         int32_t values[]) {
  char selectionName[32];
  snprintf(selectionName, sizeof selectionName, "_XSETTINGS_S%d",
           c.x().defaultScreen(c.display()));
  // Atoms nobody has made yet mean no manager: asked, not made.
  Atom selection = c.x().internAtom(c.display(), selectionName, kTrue);
  Atom property = c.x().internAtom(c.display(), "_XSETTINGS_SETTINGS", kTrue);
  Window manager = selection ? c.x().getSelectionOwner(c.display(), selection) : kNone;
  if (manager != kNone && property != kNone) {
    Property p(c.x());
    // Up to 256 KiB, far more than any desktop's settings.
    if (p.Read(c.display(), manager, property, 65536) && p.type == property && p.format == 8 &&
        p.data) {
      xsettings::ReadIntegers(p.data, p.count, names, count, values);
    }
  }
}

}  // namespace x11
