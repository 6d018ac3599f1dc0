// CopyBitsTo and CompareBits as the host calls them: the worked cases, guard
// bytes around every run, overlap within one block, and the host calls made.
#include "bit_runs.h"
#include "brimtool3_fixture.h"

namespace vhtest {
namespace {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

// Arguments run source block, byte offset, bit offset, then the same three for the destination,
// then the count in bits.
typedef void (*CopyFn)(REALobject, RBInteger, RBInteger, REALobject, RBInteger, RBInteger,
                       RBInteger);
// Same order as CopyFn, with the two compared blocks in place of source and destination.
typedef RBBoolean (*CompareFn)(REALobject, RBInteger, RBInteger, REALobject, RBInteger, RBInteger,
                               RBInteger);

const char *kCopy =
    vh3::kCopyBitsTo;
const char *kCompare =
    vh3::kCompareBits;

// Guard bytes around the bytes a case cares about: they must come back unchanged.
constexpr uint8_t kGuard = 0xC6;
// The guards are part of the block's own size, so a write that strays into them is not refused as
// out of bounds but shows up as a changed byte.
constexpr size_t kGuardSize = 8;

// Three inner bytes give a 19-byte result with the inner ones at 8 to 10. Expected values are
// built with it too, so comparing whole blocks also checks the guards.
Bytes Guarded(const Bytes &inner) {
  Bytes all(inner.size() + 2 * kGuardSize, kGuard);
  for (size_t i = 0; i < inner.size(); ++i) all[kGuardSize + i] = inner[i];
  return all;
}

class BitRuns : public Brimtool3 {
 protected:
  void SetUp() override {
    Brimtool3::SetUp();
    Start();
    copy = Method<CopyFn>(kBitwise, kCopy);
    compare = Method<CompareFn>(kBitwise, kCompare);
    host().ClearLog();
  }
  // A block holding `inner` between guards; offsets below count from inner's first byte.
  REALobject Block(const Bytes &inner) { return host().NewMemoryBlock(Guarded(inner)); }
  // The guard size as a signed offset. Each byte offset passed to the plugin needs it added, since
  // inner byte 0 is block byte 8.
  static constexpr RBInteger G = kGuardSize;
  CopyFn copy = nullptr;
  CompareFn compare = nullptr;
};

TEST_F(BitRuns, CopyBetweenBlocks) {
  struct Case {
    const char *what;
    Bytes src;
    RBInteger srcByte, srcBit;
    Bytes dst;
    RBInteger dstByte, dstBit, count;
    // In the case with offsets on both sides, the 12 bits from bit 2 of 0xF0 0x0F are 1100 0000
    // 0011. Written from bit 6 of byte 2, they put 11 at the end of 0x33, zeros through byte 3 and
    // 11 at the start of byte 4, giving 0x33, 0x00, 0xC0.
    Bytes expected;
  } cases[] = {
      {"16 bits of ones", {0xFF, 0xFF, 0xFF}, 0, 0, {0, 0, 0}, 0, 0, 16, {0xFF, 0xFF, 0}},
      {"from bit 4 to bit 0", {0x5A, 0xC3}, 0, 4, {0, 0}, 0, 0, 8, {0xAC, 0}},
      {"from bit 0 to bit 4", {0x5A, 0xC3}, 0, 0, {0, 0}, 0, 4, 8, {0x05, 0xA0}},
      {"byte and bit offsets on both sides", {0x00, 0xF0, 0x0F}, 1, 2,
       {0x11, 0x22, 0x33, 0x44, 0x00}, 2, 6, 12, {0x11, 0x22, 0x33, 0x00, 0xC0}},
      {"a single 0 onto 0xAA", {0x00}, 0, 0, {0xAA}, 0, 0, 1, {0x2A}},
      {"a single 1 onto 0x2A", {0x80}, 0, 0, {0x2A}, 0, 0, 1, {0xAA}},
      {"bit offset of 8 or more starts later", {0x00, 0xFF}, 0, 8, {0x00, 0x00}, 0, 12, 4,
       {0x00, 0x0F}},
      {"count 0 writes nothing", {0xFF}, 0, 0, {0x00}, 0, 0, 0, {0x00}},
      {"negative count writes nothing", {0xFF}, 0, 0, {0x00}, 0, 0, -5, {0x00}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    REALobject src = Block(c.src);
    REALobject dst = Block(c.dst);
    copy(src, G + c.srcByte, c.srcBit, dst, G + c.dstByte, c.dstBit, c.count);
    EXPECT_EQ(host().Bytes(dst), Guarded(c.expected));
    EXPECT_EQ(host().Bytes(src), Guarded(c.src));
  }
}

TEST_F(BitRuns, CopyWithinOneBlockFollowsTheForwardWalk) {
  struct Case {
    const char *what;
    RBInteger srcBit, dstBit, count;
    // The walk reads each bit after the earlier ones are written. With the destination 3 bits on,
    // the leading 101 of 0xA5 repeats through bit 18 and gives 0xB6, 0xDB, then 011 before the
    // untouched 01111 of 0x0F, 0x6F. A copy that first saved the source would give other bytes.
    Bytes expected;
  } cases[] = {
      // Destination inside the source run: the first 3 bits repeat.
      {"destination 3 bits after the source", 0, 3, 16, {0xB6, 0xDB, 0x6F}},
      // Destination before the source: the source as it was.
      {"destination 3 bits before the source", 3, 0, 16, {0x29, 0xE0, 0x0F}},
      {"same place", 0, 0, 16, {0xA5, 0x3C, 0x0F}},
      {"runs that do not overlap", 0, 16, 8, {0xA5, 0x3C, 0xA5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    REALobject block = Block({0xA5, 0x3C, 0x0F});
    copy(block, G, c.srcBit, block, G, c.dstBit, c.count);
    EXPECT_EQ(host().Bytes(block), Guarded(c.expected));
  }
}

TEST_F(BitRuns, Compare) {
  struct Case {
    const char *what;
    Bytes a;
    RBInteger byteA, bitA;
    Bytes b;
    RBInteger byteB, bitB, count;
    // 0xAB and 0xAF differ only in bit 5, so a run of 5 bits, 0 to 4, is equal. Likewise 0x08 in
    // byte 2 is bit 20, which a run of 20 bits stops just short of.
    bool equal;
  } cases[] = {
      {"0xAB against 0xAF over 8 bits", {0xAB}, 0, 0, {0xAF}, 0, 0, 8, false},
      {"0xAB against 0xAF over 5 bits", {0xAB}, 0, 0, {0xAF}, 0, 0, 5, true},
      {"shifted runs", {0x0A, 0xB0}, 0, 4, {0xAB}, 0, 0, 8, true},
      {"differ in bit 20, 40 bits", {0, 0, 0, 0, 0}, 0, 0, {0, 0, 0x08, 0, 0}, 0, 0, 40, false},
      {"differ in bit 20, 20 bits", {0, 0, 0, 0, 0}, 0, 0, {0, 0, 0x08, 0, 0}, 0, 0, 20, true},
      {"byte offsets", {0x12, 0x34}, 1, 0, {0x34}, 0, 0, 8, true},
      {"count 0 is equal", {0x00}, 0, 0, {0xFF}, 0, 0, 0, true},
      {"negative count is equal", {0x00}, 0, 0, {0xFF}, 0, 0, -1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    REALobject a = Block(c.a);
    REALobject b = Block(c.b);
    EXPECT_EQ(compare(a, G + c.byteA, c.bitA, b, G + c.byteB, c.bitB, c.count), c.equal ? 1 : 0);
    EXPECT_EQ(host().Bytes(a), Guarded(c.a));
    EXPECT_EQ(host().Bytes(b), Guarded(c.b));
  }
}

// Long runs at different bit positions go through the library's vector
// kernels, the widest this processor runs, in this build's own machine
// code: copies give the walk's bytes, equal runs compare equal and a run
// with one bit changed (early, in the middle, last) does not.
TEST_F(BitRuns, LongRunsAtDifferentBitPositionsMatchTheWalk) {
  Bytes source(6000), before(6000);
  // A fixed seed gives the same bytes on every run. The destination starts with different bytes
  // from the source, so bits that were not copied show.
  uint32_t seed = 7;
  for (size_t i = 0; i < source.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    source[i] = static_cast<uint8_t>(seed >> 24);
    before[i] = static_cast<uint8_t>(seed >> 16);
  }
  struct Case {
    // Source and destination bit positions differ in every case, so no run can be copied as whole
    // bytes. Each run ends inside a byte, and the longest stays within the 48000 bits.
    RBInteger srcByte, srcBit, dstByte, dstBit, count;
  } cases[] = {{0, 3, 0, 5, 40000}, {1, 5, 0, 3, 39999}, {3, 0, 64, 7, 8 * 4096 + 1},
               {0, 6, 1, 1, 5000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "bit " << c.srcBit << " to bit " << c.dstBit << ", "
                                    << c.count << " bits");
    REALobject src = Block(source);
    REALobject dst = Block(before);
    copy(src, G + c.srcByte, c.srcBit, dst, G + c.dstByte, c.dstBit, c.count);
    Bytes expected = Guarded(before), from = Guarded(source);
    // The walk runs on plain copies that include the guards, so the comparison also covers the
    // bits just before and after the run.
    bits::CopyRunWalk(from.data() + G + c.srcByte, c.srcBit, expected.data() + G + c.dstByte,
                      c.dstBit, c.count);
    EXPECT_EQ(host().Bytes(dst), expected);
    EXPECT_EQ(compare(src, G + c.srcByte, c.srcBit, dst, G + c.dstByte, c.dstBit, c.count), 1);
    for (RBInteger bit : {RBInteger(9), c.count / 2, c.count - 1}) {
      // Counted from dstByte, so the start bit is added first: bit 9 of a run starting at bit 5 is
      // 14, byte 1, mask 0x80 >> 6 = 0x02.
      const RBInteger at = c.dstBit + bit;
      // A reference into the block's own bytes, so the next compare sees the flip.
      uint8_t &byte = host().Data(dst)[G + c.dstByte + at / 8];
      byte = static_cast<uint8_t>(byte ^ (0x80u >> (at % 8)));
      EXPECT_EQ(compare(src, G + c.srcByte, c.srcBit, dst, G + c.dstByte, c.dstBit, c.count), 0)
          << "bit " << bit << " changed";
      // Flipping again restores the bit, so each round differs from the source in one bit only.
      byte = static_cast<uint8_t>(byte ^ (0x80u >> (at % 8)));
    }
  }
}

TEST_F(BitRuns, CompareWithinOneBlock) {
  REALobject block = Block({0x5A, 0x5A});
  EXPECT_EQ(compare(block, G, 0, block, G, 8, 8), 1);
  // From bit 4 the run reads 0xA5, which already differs from 0x5A in its first bit.
  EXPECT_EQ(compare(block, G, 0, block, G, 4, 8), 0);
}

TEST_F(BitRuns, EachBlockIsAskedForItsAddressOnceFirstBlockFirstEvenForAnEmptyRun) {
  REALobject a = Block({0x00});
  REALobject b = Block({0xFF});
  copy(a, G, 0, b, G, 0, 0);
  // The blocks are swapped here, so the log shows the order follows the arguments and not the
  // blocks' creation. No size read is expected, because an empty run addresses no byte.
  EXPECT_EQ(compare(b, G, 0, a, G, 0, -3), 1);
  EXPECT_EQ(host().Calls(), (Strings{
                                "REALLoadObjectMethod(MemoryBlock#1, \"Operator_Convert() As Ptr\")",
                                "MemoryBlock#1.Operator_Convert()",
                                "MemoryBlock#2.Operator_Convert()",
                                "MemoryBlock#2.Operator_Convert()",
                                "MemoryBlock#1.Operator_Convert()",
                            }));
}

TEST_F(BitRuns, WithoutADataAddressCopyWritesNothingAndCompareIsFalse) {
  REALobject a = Block({0xFF});
  REALobject b = Block({0x00});
  host().WithholdMethod(standin::kOperatorConvert);
  copy(a, G, 0, b, G, 0, 8);
  EXPECT_EQ(host().Bytes(b), Guarded({0x00}));
  // A block compared with itself would be equal, and so would the empty run below. Both give 0
  // because the missing address is decided before the bits or the count matter.
  EXPECT_EQ(compare(a, G, 0, a, G, 0, 8), 0);
  EXPECT_EQ(compare(a, G, 0, a, G, 0, 0), 0);
  EXPECT_EQ(host().TakeRaised(), Strings());
}

}  // namespace
}  // namespace vhtest
