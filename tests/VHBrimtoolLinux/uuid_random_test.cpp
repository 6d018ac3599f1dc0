// The engine's random source and fill, which the plugin keeps hidden, linked
// in directly, and the random UUIDs made from them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "random_uuids.h"

namespace vhtest {
namespace {

using vh::uuid_engine::GenerateRandom;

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
}  // namespace vhtest
