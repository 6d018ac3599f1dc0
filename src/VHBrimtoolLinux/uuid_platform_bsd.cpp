// The UUID engine's share of macOS: its fork handlers, pthread_atfork, with
// the library kept loaded; no generator without a descriptor (getentropy
// came with macOS 10.12, later than the oldest system the library runs on),
// so the engine reads /dev/urandom. macOS keeps fork handlers for the life of the process, even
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

int SystemRandom(unsigned char *, int) { return 0; }

}  // namespace uuid_platform
}  // namespace vh
