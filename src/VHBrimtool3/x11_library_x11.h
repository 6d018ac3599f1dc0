// The X client library (libX11.so.6), loaded at run time, once: the plugin
// never links it, so a console program or a machine without X loads the
// plugin all the same. The functions are declared in xlib_seam_x11.h.
#pragma once

#include <mutex>

#include "xlib_seam_x11.h"

namespace x11 {

// The Xlib functions, found once; `usable` is false when the library or one
// of the functions is missing. The two I/O error functions may be null.
struct Xlib {
  bool usable = false;
  OpenDisplayFn openDisplay = nullptr;
  CloseDisplayFn closeDisplay = nullptr;
  ConnectionNumberFn connectionNumber = nullptr;
  DefaultScreenFn defaultScreen = nullptr;
  RootWindowFn rootWindow = nullptr;
  QueryPointerFn queryPointer = nullptr;
  WarpPointerFn warpPointer = nullptr;
  SyncFn sync = nullptr;
  GetInputFocusFn getInputFocus = nullptr;
  QueryTreeFn queryTree = nullptr;
  TranslateCoordinatesFn translateCoordinates = nullptr;
  InternAtomFn internAtom = nullptr;
  GetSelectionOwnerFn getSelectionOwner = nullptr;
  GetWindowPropertyFn getWindowProperty = nullptr;
  FreeFn free = nullptr;
  AddExtensionFn addExtension = nullptr;
  ESetErrorFn eSetError = nullptr;
  SetIOErrorExitHandlerFn setIOErrorExitHandler = nullptr;
  SetIOErrorHandlerFn setIOErrorHandler = nullptr;
};

// Loaded by the first call from any thread, under LoadLock(); the others
// wait for it there.
const Xlib &X();

// Held by the fork handlers across a fork, so that a child never starts
// with the loading half made (its thread is not in the child to finish it).
std::mutex &LoadLock();

}  // namespace x11
