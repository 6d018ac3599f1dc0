// Fork handlers of a plugin library, registered so that the library stays
// loaded for the rest of the process once they are.
//
// A fork runs every registered handler. glibc forgets a library's handlers
// when the library is unloaded, but it runs them without its loader's lock,
// so a fork in one thread can be inside a handler (or about to call it) while
// another thread unloads the library and unmaps its code. macOS never forgets
// a handler, not even one of a library that is gone. Either way a handler
// must never outlive its code: the library that registers handlers here is
// not removed afterwards. An unload by the host then leaves the library, its
// state and its handlers in place, and a later load gets the same library
// back; its static destructors run when the process ends.
#pragma once

namespace vh {

// Marks the library that holds this code as never to be unloaded, then
// registers the handlers (pthread_atfork).
void RegisterForkHandlers(void (*prepare)(), void (*parent)(), void (*child)());

}  // namespace vh
