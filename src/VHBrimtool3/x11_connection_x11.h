// The X connection the calls share. One is kept per process: opening one
// costs a set-up exchange and several round trips, far more than the one
// request most calls make. It serves the display DISPLAY named when it was
// opened; a call that finds DISPLAY changed closes it and opens another.
//
// Nothing here may wait on the server without end, and no lock that
// another thread or a fork waits for is held while anything waits on a
// server:
// - the calls take turns on the kept connection (Xlib asks for XInitThreads
//   before any concurrent use, which a plugin cannot arrange): a queue, so
//   each call waits for those that asked before it and no others. The
//   caller whose turn it is runs its own work and then, one after another,
//   that of the calls queued behind it (up to a few dozen, and for a few
//   milliseconds at most; then it hands the turn on), waking each as its
//   work is done: the connection passes from one call to the next without
//   a thread having to be woken first.
//   A call whose work has not begun by its deadline (about two seconds)
//   leaves the queue and gives the neutral answer. The queue's own lock is
//   held only to join it or to take the next work from it.
// - opening: on a thread of its own, for which the call waits no longer
//   than its deadline (about two and a half seconds). Before Xlib is given
//   the display, the opening connects to it on a socket of its own and
//   makes the protocol's set-up exchange there, with a deadline (about two
//   seconds, connection included); a display name the probe cannot read is
//   one Xlib cannot read either, and gives the neutral answers at once.
//   Xlib offers no way to bound its own opening, and cannot be handed a
//   socket that is already connected; so only a server that has just
//   completed a set-up exchange, with a reply that holds together, is
//   handed to XOpenDisplay, which then makes its own. A server that
//   stalls after that holds the opening's thread, not the call: the call
//   gives up at its deadline, the display is left alone for a few seconds,
//   and while that opening is still under way the calls that want the
//   display give the neutral answers at once (no second opening is
//   started). When the opening ends, its connection waits for the next
//   call that wants that display. A display that does not answer in time
//   gives the neutral answers and is not tried again for a few seconds.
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
//   The process-wide handler is also held by each opening: a connection
//   that breaks inside XOpenDisplay itself (after the server accepted it,
//   before it can be given its exit handler) would end the process once
//   the handlers return, so that opening's thread closes the socket and
//   sleeps for good instead. Not covered: any broken connection with a
//   libX11 older than 1.7, which ends the process as Xlib always has.
//   Without the exit handler the watchdog is not used either, since its
//   shutdown would end the process.
//
// Forks: a child shares the parent's socket, and one request of its own
// there would take the parent's replies. A fork handler (pthread_atfork)
// makes the child forget the kept connection and the finished openings'
// (their sockets closed in the child alone, nothing sent), the turns, the
// openings under way and the watchdog (threads do not survive a fork); the
// child opens its own on its first call. The handlers hold only the short
// locks (the library's loading, the turns' queue, the watchdog's), so a
// fork never waits for a call on the server; it may wait for the loading
// of libX11, which the child then finds done.
#pragma once

#include <type_traits>

#include "x11_library_x11.h"

namespace x11 {

// The kept connection as one call's work sees it.
class Connection {
 public:
  Connection(const Xlib &x, Display *display, Window root) : x_(x), display_(display), root_(root) {}

  const Xlib &x() const { return x_; }
  Display *display() const { return display_; }
  Window root() const { return root_; }

  // The pointer on the root window: position and button mask.
  bool Pointer(int &x, int &y, unsigned int &mask) const;

 private:
  const Xlib &x_;
  Display *display_;
  Window root_;
};

// Runs `work` on the kept connection, which is opened if need be; false,
// without running it, when there is no library or no display, or its turn
// did not come in time. The work may be run by another caller's thread
// (see the turns above) and makes X requests only.
typedef void (*WorkFn)(const Connection &c, void *context);
bool UseWith(WorkFn work, void *context);

template <typename Work>
bool Use(Work &&work) {
  typedef typename std::remove_reference<Work>::type W;
  return UseWith([](const Connection &c, void *w) { (*static_cast<W *>(w))(c); },
                 const_cast<void *>(static_cast<const void *>(&work)));
}

}  // namespace x11
