// Fork handlers on POSIX systems: dladdr, dlopen and pthread_atfork.
#include <dlfcn.h>
#include <pthread.h>

#include "fork_handlers.h"

namespace vh {
namespace {

// dladdr on the library's own code gives its file as the loader knows it;
// dlopen with RTLD_NOLOAD finds that library among those already loaded (it
// loads nothing) and RTLD_NODELETE keeps it for the rest of the process. The
// reference that dlopen takes is never given back. Code linked into a program
// rather than a library has nothing to keep: a program is never unloaded.
void KeepThisLibraryLoaded() {
  Dl_info self;
  if (dladdr(reinterpret_cast<const void *>(&KeepThisLibraryLoaded), &self) == 0) return;
  if (!self.dli_fname || !*self.dli_fname) return;
  (void)dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

void RegisterForkHandlers(void (*prepare)(), void (*parent)(), void (*child)()) {
  KeepThisLibraryLoaded();
  (void)pthread_atfork(prepare, parent, child);
}

}  // namespace vh
