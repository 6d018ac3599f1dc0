// The UUID engine's fork handlers on macOS: pthread_atfork, with the library
// kept loaded. macOS keeps fork handlers for the life of the process, even
// when the library that registered them is unloaded: the library stays
// mapped once it has registered them (RTLD_NODELETE on the image already
// loaded, found through dladdr).
#include <dlfcn.h>
#include <pthread.h>

#include "uuid_platform.h"

namespace vh {
namespace uuid_platform {
namespace {

void KeepLoaded() {
  Dl_info self;
  if (dladdr(reinterpret_cast<const void *>(&KeepLoaded), &self) == 0 || !self.dli_fname) return;
  (void)dlopen(self.dli_fname, RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

void InstallForkHandlers(void (*prepare)(), void (*parent)(), void (*child)()) {
  KeepLoaded();
  (void)pthread_atfork(prepare, parent, child);
}

}  // namespace uuid_platform
}  // namespace vh
