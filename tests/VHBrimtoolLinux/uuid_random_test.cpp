// The engine's random UUIDs and random fill, which the plugin carries but
// does not export, linked in directly.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "uuid.h"

namespace {

using namespace vh::uuid_engine;

TEST(UuidRandom, RandomUuidsAreVersionFourVariantTenAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    unsigned char b[16];
    GenerateRandom(b);
    EXPECT_EQ(b[6] >> 4, 4);
    EXPECT_EQ(b[8] >> 6, 2);
    EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<char *>(b), 16)).second);
  }
}

TEST(UuidRandom, GenerateGivesTheRandomFormWhileADeviceIsOpen) {
  ASSERT_GE(RandomSource(), 0) << "this machine has /dev/urandom";
  unsigned char b[16];
  Generate(b);
  EXPECT_EQ(b[6] >> 4, 4);
}

TEST(UuidRandom, AFillOfNoBytesWritesNothing) {
  unsigned char b[4] = {1, 2, 3, 4};
  RandomFill(b, 0);
  RandomFill(b, -3);
  EXPECT_EQ(b[0] + b[1] + b[2] + b[3], 10);
}

}  // namespace
