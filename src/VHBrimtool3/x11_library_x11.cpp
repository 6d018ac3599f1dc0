#include "x11_library_x11.h"

#include <dlfcn.h>

#include <atomic>

namespace x11 {
namespace {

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

// Plain variables rather than a function's static: C++ guards a static's
// first use with a lock of its own, which no fork handler can hold.
std::mutex gLoadLock;
std::atomic<bool> gLoaded{false};
Xlib gXlib;

}  // namespace

std::mutex &LoadLock() { return gLoadLock; }

const Xlib &X() {
  if (!gLoaded.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> hold(gLoadLock);
    if (!gLoaded.load(std::memory_order_relaxed)) {
      gXlib = OpenXlib();
      gLoaded.store(true, std::memory_order_release);
    }
  }
  return gXlib;
}

}  // namespace x11
