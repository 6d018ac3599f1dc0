// HiWord, LoWord, Endian16Swap, Endian32Swap and BitShift, called through
// the registered functions as the host calls them.
#include "brimtool3_fixture.h"

namespace vhtest {
namespace {

class WordOperations : public Brimtool3 {
 protected:
  void SetUp() override {
    Brimtool3::SetUp();
    // The pointers are looked up among the functions the library registers, so the start has to
    // come before the lookups below.
    Start();
    hiWord = Method<int32_t (*)(int32_t)>(kBitwise, vh3::kHiWord);
    loWord = Method<int32_t (*)(int32_t)>(kBitwise, vh3::kLoWord);
    swap16 = Method<int16_t (*)(int16_t)>(kBitwise, vh3::kEndian16Swap);
    swap32 = Method<int32_t (*)(int32_t)>(kBitwise, vh3::kEndian32Swap);
    shift = Method<int32_t (*)(int32_t, int32_t)>(kBitwise,
                                                  vh3::kBitShift);
  }
  int32_t (*hiWord)(int32_t) = nullptr;
  int32_t (*loWord)(int32_t) = nullptr;
  int16_t (*swap16)(int16_t) = nullptr;
  int32_t (*swap32)(int32_t) = nullptr;
  int32_t (*shift)(int32_t, int32_t) = nullptr;
};

// Keeps the bit pattern, so a value with the top bit set turns negative: 0x80000000 becomes
// -2147483648.
int32_t I32(uint32_t pattern) { return static_cast<int32_t>(pattern); }

// The first value is -1 as the host passes it. A word taken with a sign-extending shift or cast
// would come out as -1 too, where 65535 is expected.
TEST_F(WordOperations, HiWordAndLoWordAreNeverNegative) {
  struct Case {
    uint32_t value, hi, lo;
  } cases[] = {
      {0xFFFFFFFFu, 65535, 65535}, {0x12345678u, 0x1234, 0x5678}, {0x80000000u, 0x8000, 0},
      {0x0000FFFFu, 0, 0xFFFF},    {0, 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(hiWord(I32(c.value)), I32(c.hi)) << std::hex << c.value;
    EXPECT_EQ(loWord(I32(c.value)), I32(c.lo)) << std::hex << c.value;
  }
}

TEST_F(WordOperations, EndianSwapsReverseTheBytes) {
  EXPECT_EQ(swap16(0x1234), 0x3412);
  EXPECT_EQ(swap16(0x00FF), -256);  // the pattern 0xFF00
  EXPECT_EQ(swap16(-256), 0x00FF);
  EXPECT_EQ(swap32(0x12345678), 0x78563412);
  EXPECT_EQ(swap32(1), 0x01000000);
  // Both patterns have their top bit set: bytes FF 00 00 80 become 80 00 00 FF, so a
  // sign-extending shift inside the swap would smear ones over the result.
  EXPECT_EQ(swap32(I32(0xFF000080u)), I32(0x800000FFu));
}

// A positive distance shifts left, a negative one right, filling with zeros: -8 by -1 gives
// 0x7FFFFFFC. The five bits come from the magnitude: -40 shifts right by 40 & 31 = 8, so 256
// becomes 1, whereas masking -40 itself would give 24. INT32_MIN has magnitude 2^31, whose low
// five bits are 0, so the operand comes back unchanged.
TEST_F(WordOperations, BitShiftUsesTheLowFiveBitsOfTheDistance) {
  struct Case {
    int32_t op, bit;
    uint32_t result;
  } cases[] = {
      {1, 31, 0x80000000u},  {-8, -1, 0x7FFFFFFCu}, {-1, -28, 15},       {5, 0, 5},
      {1, 32, 1},            {1, 33, 2},            {256, -40, 1},       {-1, -32, 0xFFFFFFFFu},
      {-1, INT32_MIN, 0xFFFFFFFFu},                 {0x40000000, 2, 0},  {-1, -31, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(shift(c.op, c.bit), I32(c.result)) << c.op << " shifted by " << c.bit;
  }
}

}  // namespace
}  // namespace vhtest
