// GUIDs made back to back in one process, as fast as the engine allows, are
// all different: in particular, more than ten on one microsecond never reuse
// the first slot of the next one.
#include <algorithm>
#include <cstring>
#include <utility>

#include "brimtoollinux_fixture.h"

namespace vhtest {
namespace {

TEST_F(BrimtoolLinux, BackToBackUuidsOfOneProcessAreAllDifferent) {
  std::vector<std::pair<uint64_t, uint64_t>> made(VH_UNIQUENESS_COUNT);
  for (auto &m : made) {
    unsigned char bytes[16];
    uuid_.generateTime(bytes);
    std::memcpy(&m.first, bytes, 8);
    std::memcpy(&m.second, bytes + 8, 8);
  }
  std::sort(made.begin(), made.end());
  const auto repeat = std::adjacent_find(made.begin(), made.end());
  EXPECT_TRUE(repeat == made.end()) << "a UUID was made twice, at sorted position "
                                    << (repeat - made.begin()) << " of " << made.size();
}

}  // namespace
}  // namespace vhtest
