// BitSet, BitTst and BitClr in both forms, and how the block's bytes are
// reached: the conversion method loaded once per start, from the first block.
#include "brimtool3_fixture.h"

namespace vhtest {
namespace {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

class BitAccess : public Brimtool3 {
 public:
  void SetUp() override {
    Brimtool3::SetUp();
    Start();
    // The lookup has to follow Start, which registers the functions, and the log is cleared last
    // so that a test's expected log holds only its own calls.
    FindMethods();
    host().ClearLog();
  }
  // The registered functions, found after a start (a start registers them again).
  void FindMethods() {
    set = Method<void (*)(REALobject, RBInteger)>(
        kBitwise, vh3::kBitSet);
    tst = Method<RBBoolean (*)(REALobject, RBInteger)>(
        kBitwise, vh3::kBitTst);
    clr = Method<void (*)(REALobject, RBInteger)>(
        kBitwise, vh3::kBitClr);
    setAt = Method<void (*)(REALobject, RBInteger, RBInteger)>(
        kBitwise, vh3::kBitSetAt);
    tstAt = Method<RBBoolean (*)(REALobject, RBInteger, RBInteger)>(
        kBitwise,
        vh3::kBitTstAt);
    clrAt = Method<void (*)(REALobject, RBInteger, RBInteger)>(
        kBitwise, vh3::kBitClrAt);
  }
  // Null until FindMethods runs. A test that starts the plugin again must call FindMethods again
  // before using them.
  void (*set)(REALobject, RBInteger) = nullptr;
  RBBoolean (*tst)(REALobject, RBInteger) = nullptr;
  void (*clr)(REALobject, RBInteger) = nullptr;
  void (*setAt)(REALobject, RBInteger, RBInteger) = nullptr;
  RBBoolean (*tstAt)(REALobject, RBInteger, RBInteger) = nullptr;
  void (*clrAt)(REALobject, RBInteger, RBInteger) = nullptr;
};

TEST_F(BitAccess, BitZeroIsTheMostSignificantBitAndIndicesRunIntoLaterBytes) {
  // 0x08 has only its fifth bit from the left set, index 4, and it stands in byte 1, so the bit is
  // 8 * 1 + 4 = 12. Offset 1 with bit 4 and offset 0 with bit 12 both name it.
  REALobject block = host().NewMemoryBlock({0x00, 0x08, 0x00, 0x00});
  EXPECT_EQ(tst(block, 12), 1);
  EXPECT_EQ(tst(block, 11), 0);
  EXPECT_EQ(tst(block, 13), 0);
  EXPECT_EQ(tstAt(block, 1, 4), 1);
  EXPECT_EQ(tstAt(block, 0, 12), 1);
}

TEST_F(BitAccess, SetAndClearChangeExactlyOneBit) {
  struct Case {
    const char *what;
    Bytes before;
    // The fixture is passed in because the lambdas capture nothing and reach the function pointers
    // through it.
    std::function<void(BitAccess &, REALobject)> op;
    // For BitSet(2, 13) the position is 8 * 2 + 13 = 29, which is bit 5 of byte 3, mask 0x80 >> 5
    // = 0x04. BitClr(1, 9) names position 17, bit 1 of byte 2, so 0xFF becomes 0xBF.
    Bytes after;
  } cases[] = {
      {"BitSet(7)", {0, 0, 0}, [](BitAccess &t, REALobject b) { t.set(b, 7); }, {0x01, 0, 0}},
      {"BitSet(8)", {0, 0, 0}, [](BitAccess &t, REALobject b) { t.set(b, 8); }, {0, 0x80, 0}},
      {"BitClr(0)", {0xFF, 0xFF}, [](BitAccess &t, REALobject b) { t.clr(b, 0); }, {0x7F, 0xFF}},
      {"BitSet(2, 13)", {0, 0, 0, 0, 0}, [](BitAccess &t, REALobject b) { t.setAt(b, 2, 13); },
       {0, 0, 0, 0x04, 0}},
      {"BitClr(1, 9)", {0xFF, 0xFF, 0xFF, 0xFF}, [](BitAccess &t, REALobject b) { t.clrAt(b, 1, 9); },
       {0xFF, 0xFF, 0xBF, 0xFF}},
      {"BitSet on a set bit", {0x81}, [](BitAccess &t, REALobject b) { t.set(b, 0); }, {0x81}},
      {"BitClr on a clear bit", {0x7E}, [](BitAccess &t, REALobject b) { t.clr(b, 7); }, {0x7E}},
      {"BitSet(0, 0) as BitSet(0)", {0, 0}, [](BitAccess &t, REALobject b) { t.setAt(b, 0, 0); },
       {0x80, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    REALobject block = host().NewMemoryBlock(c.before);
    c.op(*this, block);
    EXPECT_EQ(host().Bytes(block), c.after);
  }
}

TEST_F(BitAccess, ByteOffsetFormWithOffsetZeroMatchesThePlainForm) {
  REALobject block = host().NewMemoryBlock({0xA5, 0x3C, 0x0F, 0xF0});
  for (RBInteger bit = 0; bit < 32; ++bit) {
    EXPECT_EQ(tstAt(block, 0, bit), tst(block, bit)) << bit;
  }
  EXPECT_EQ(tstAt(block, 1, 0), tst(block, 8));
  // A negative bit counts back from the byte offset: 8 * 3 - 8 = 16.
  EXPECT_EQ(tstAt(block, 3, -8), tst(block, 16));
}

TEST_F(BitAccess, EveryOffsetAndBitOfEitherSignNameBitEightTimesTheOffsetPlusTheBit) {
  REALobject block = host().NewMemoryBlock({0xA5, 0x3C, 0x0F, 0xF0});
  for (RBInteger byteOffset = -5; byteOffset <= 6; ++byteOffset) {
    for (RBInteger position = 0; position < 32; ++position) {
      // Chosen so that the sum is always a position inside the 4-byte block, even where the byte
      // offset alone lies outside it: offset -5 reaches position 0 with bit 40, offset 6 with bit
      // -48.
      const RBInteger bit = position - 8 * byteOffset;
      SCOPED_TRACE("offset " + std::to_string(byteOffset) + ", bit " + std::to_string(bit));
      EXPECT_EQ(tstAt(block, byteOffset, bit), tst(block, position));
      const RBBoolean was = tst(block, position);
      clrAt(block, byteOffset, bit);
      EXPECT_EQ(tst(block, position), 0);
      setAt(block, byteOffset, bit);
      EXPECT_EQ(tst(block, position), 1);
      // The set above left the bit at 1, so only a bit that began as 0 needs putting back. The
      // final byte comparison relies on this: any other difference means a call changed a
      // neighbouring bit.
      if (!was) clr(block, position);
    }
  }
  EXPECT_EQ(host().Bytes(block), (Bytes{0xA5, 0x3C, 0x0F, 0xF0}));
  EXPECT_EQ(host().TakeRaised(), Strings());
}

TEST_F(BitAccess, ConversionMethodIsLoadedOnceFromTheFirstBlock) {
  REALobject first = host().NewMemoryBlock({0x80});
  REALobject second = host().NewMemoryBlock({0x00});
  EXPECT_EQ(tst(first, 0), 1);
  set(second, 7);
  // The second block is written through the method loaded from the first one; the log shows no
  // second load, while address and size are asked of each block.
  EXPECT_EQ(host().Bytes(second), Bytes{0x01});
  EXPECT_EQ(host().Log(), (Strings{
                              "ask REALLoadObjectMethod",
                              "REALLoadObjectMethod(MemoryBlock#1, \"Operator_Convert() As Ptr\")",
                              "MemoryBlock#1.Operator_Convert()",
                              "ask memoryBlockGetSize",
                              "memoryBlockGetSize(MemoryBlock#1)",
                              "MemoryBlock#2.Operator_Convert()",
                              "memoryBlockGetSize(MemoryBlock#2)",
                          }));
}

TEST_F(BitAccess, EveryStartEmptiesTheConversionCache) {
  REALobject block = host().NewMemoryBlock({0x00});
  set(block, 0);
  // The first set filled the cache, so the load logged after this start shows that the start
  // emptied it.
  Start();
  FindMethods();
  host().ClearLog();
  clr(block, 0);
  EXPECT_EQ(host().Bytes(block), Bytes{0x00});
  // The host entries themselves stay cached; only the object's method is asked again.
  EXPECT_EQ(host().Log(), (Strings{
                              "REALLoadObjectMethod(MemoryBlock#1, \"Operator_Convert() As Ptr\")",
                              "MemoryBlock#1.Operator_Convert()",
                              "memoryBlockGetSize(MemoryBlock#1)",
                          }));
}

TEST_F(BitAccess, WithoutADataAddressNothingIsTouchedAndTheNextCallAsksAgain) {
  REALobject block = host().NewMemoryBlock({0xFF});
  host().WithholdMethod(standin::kOperatorConvert);
  // The bit is 1 in the block, so the 0 shows that nothing was read. A clear that got through
  // would leave 0x7F.
  EXPECT_EQ(tst(block, 0), 0);
  clr(block, 0);
  EXPECT_EQ(host().Bytes(block), Bytes{0xFF});
  EXPECT_EQ(host().TakeRaised(), Strings());
  // Each call asked again.
  EXPECT_EQ(host().Calls(), (Strings{
                                "REALLoadObjectMethod(MemoryBlock#1, \"Operator_Convert() As Ptr\")",
                                "REALLoadObjectMethod(MemoryBlock#1, \"Operator_Convert() As Ptr\")",
                            }));
}

TEST_F(BitAccess, WithoutTheLoadEntryTheResolverIsAskedOnEveryCall) {
  // This still takes effect after Start because the plugin first asks for this entry when a bit
  // method needs it.
  host().Forget("REALLoadObjectMethod");
  REALobject block = host().NewMemoryBlock({0x00});
  set(block, 0);
  EXPECT_EQ(tst(block, 0), 0);
  EXPECT_EQ(host().Bytes(block), Bytes{0x00});
  // One line for each of the two calls: a failed lookup is not remembered.
  EXPECT_EQ(host().Log(), (Strings{"ask REALLoadObjectMethod", "ask REALLoadObjectMethod"}));
}

}  // namespace
}  // namespace vhtest
