// The part of the X client library (Xlib, libX11.so.6) that VornhaldEvents
// uses on Linux, declared here from the Xlib documentation: the types,
// constants and function signatures, no more. The library is never linked;
// x11_library_x11.cpp loads it at run time and finds each function by
// name, so the plugin builds without X headers (for ARM and 32-bit x86 too)
// and loads on machines that have no X at all.
#pragma once

namespace x11 {

struct Display;     // a connection to an X server (opaque)
struct ErrorEvent;  // the protocol's error packet, xError (opaque)

typedef unsigned long XID;
typedef XID Window;
typedef unsigned long Atom;
typedef unsigned long Time;
typedef int Bool;

// What XAddExtension gives back: the codes of a new, nameless extension,
// whose number lets a procedure be hooked to this one connection.
struct ExtensionCodes {
  int extension;
  int major_opcode;
  int first_event;
  int first_error;
};

constexpr XID kNone = 0;
constexpr Window kPointerRoot = 1;   // XGetInputFocus: the focus follows the pointer
constexpr Atom kAnyPropertyType = 0;
constexpr Atom kAtomWindow = 33;     // XA_WINDOW
constexpr int kSuccess = 0;
constexpr Bool kFalse = 0;
constexpr Bool kTrue = 1;
constexpr unsigned int kButton1Mask = 1u << 8;  // left
constexpr unsigned int kButton2Mask = 1u << 9;  // middle
constexpr unsigned int kButton3Mask = 1u << 10; // right

// Called for a protocol error that a request on this connection met;
// answering kTrue keeps the error from the process-wide error handler, and
// *code becomes what the request returns.
typedef int (*ErrorProc)(Display *display, ErrorEvent *error, ExtensionCodes *codes, int *code);
// The process-wide handler called when any connection breaks; the default
// ends the process.
typedef int (*IOErrorHandler)(Display *display);
// Called, after the process-wide handler, when this connection breaks; the
// default ends the process, one that returns leaves the connection unusable.
typedef void (*IOErrorExitHandler)(Display *display, void *data);

typedef Display *(*OpenDisplayFn)(const char *name);
typedef int (*CloseDisplayFn)(Display *display);
// The connection's socket.
typedef int (*ConnectionNumberFn)(Display *display);
typedef int (*DefaultScreenFn)(Display *display);
typedef Window (*RootWindowFn)(Display *display, int screen);
typedef Bool (*QueryPointerFn)(Display *display, Window w, Window *root, Window *child,
                               int *rootX, int *rootY, int *winX, int *winY,
                               unsigned int *mask);
typedef int (*WarpPointerFn)(Display *display, Window source, Window destination, int sourceX,
                             int sourceY, unsigned int sourceWidth, unsigned int sourceHeight,
                             int destinationX, int destinationY);
typedef int (*SyncFn)(Display *display, Bool discard);
typedef int (*GetInputFocusFn)(Display *display, Window *focus, int *revertTo);
typedef int (*QueryTreeFn)(Display *display, Window w, Window *root, Window *parent,
                           Window **children, unsigned int *count);
typedef Bool (*TranslateCoordinatesFn)(Display *display, Window source, Window destination,
                                       int sourceX, int sourceY, int *destinationX,
                                       int *destinationY, Window *child);
typedef Atom (*InternAtomFn)(Display *display, const char *name, Bool onlyIfExists);
typedef Window (*GetSelectionOwnerFn)(Display *display, Atom selection);
// Items of format 32 come back as an array of C longs, whatever their size.
typedef int (*GetWindowPropertyFn)(Display *display, Window w, Atom property, long offset,
                                   long length, Bool remove, Atom type, Atom *actualType,
                                   int *actualFormat, unsigned long *count,
                                   unsigned long *bytesAfter, unsigned char **data);
typedef int (*FreeFn)(void *data);
typedef ExtensionCodes *(*AddExtensionFn)(Display *display);
typedef ErrorProc (*ESetErrorFn)(Display *display, int extension, ErrorProc proc);
typedef IOErrorHandler (*SetIOErrorHandlerFn)(IOErrorHandler handler);
// libX11 1.7 and later.
typedef void (*SetIOErrorExitHandlerFn)(Display *display, IOErrorExitHandler handler,
                                        void *data);

}  // namespace x11
