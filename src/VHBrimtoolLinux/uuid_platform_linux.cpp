// The UUID engine's fork handlers on Linux: pthread_atfork. glibc forgets a
// library's handlers when the library is unloaded, so nothing more is needed.
#include <pthread.h>

#include "uuid_platform.h"

namespace vh {
namespace uuid_platform {

void InstallForkHandlers(void (*prepare)(), void (*parent)(), void (*child)()) {
  (void)pthread_atfork(prepare, parent, child);
}

}  // namespace uuid_platform
}  // namespace vh
