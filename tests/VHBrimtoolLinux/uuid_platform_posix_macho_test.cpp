// The macOS build's UUID engine on this machine's own /dev/urandom, reached
// through the loader's libSystem shims: the device is opened with macOS's
// flag values translated (read-only, without waiting, closed on exec), found
// a character device through macOS's struct stat, and its bytes are mixed
// into the node, which the seeded generator alone would not give.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "brimtoollinux_fixture.h"

namespace vhtest {
namespace {

TEST_F(BrimtoolLinux, TheRealRandomDeviceIsOpenedAndReadThroughTheShims) {
  const ClockReading at{1700000000, 250000};
  HoldClock(at);
  const auto before = OpenDescriptors();
  unsigned char made[16];
  uuid_.generateTime(made);

  std::map<int, std::string> added;
  for (const auto &[fd, target] : OpenDescriptors()) {
    if (!before.count(fd)) added[fd] = target;
  }
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added.begin()->second, "/dev/urandom");
  const long flags = std::stol(DescriptorInfo(added.begin()->first, "flags"), nullptr, 8);
  EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
  EXPECT_NE(flags & O_NONBLOCK, 0);
  EXPECT_NE(flags & O_CLOEXEC, 0);

  // The node the seeded generator alone gives on this clock, process and
  // user (the image's rand is this process's): the device's bytes, XORed
  // in, make the node differ from it.
  const uint32_t seconds = static_cast<uint32_t>(at.seconds);
  const uint32_t microseconds = static_cast<uint32_t>(at.microseconds);
  srand(seconds ^ microseconds ^ static_cast<uint32_t>(getuid()) ^
        (static_cast<uint32_t>(getpid()) << 16));
  for (uint32_t i = 0; i < ((seconds ^ microseconds) & 0x1F); ++i) (void)rand();
  unsigned char seededOnly[6];
  for (unsigned char &b : seededOnly) b = static_cast<unsigned char>((rand() >> 7) & 0xFF);
  seededOnly[0] |= 0x01;
  EXPECT_NE(std::memcmp(made + 10, seededOnly, 6), 0) << "the device's bytes are not in the node";
}

}  // namespace
}  // namespace vhtest
