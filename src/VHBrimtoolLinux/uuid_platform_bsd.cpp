// The UUID engine's share of macOS: no generator without a descriptor
// (getentropy came with macOS 10.12, later than the oldest system the
// library runs on), so the engine reads /dev/urandom.
#include "uuid_platform.h"

namespace vh {
namespace uuid_platform {

int SystemRandom(unsigned char *, int) { return 0; }

}  // namespace uuid_platform
}  // namespace vh
