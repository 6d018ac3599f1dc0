// Every bit method at and past the edges of a MemoryBlock. On a block of
// known size, a call that addresses a byte outside the block reads and
// writes nothing and raises OutOfBoundsException (BitTst and CompareBits
// return False); every call inside a block, of known size or made from a
// bare Ptr (size -1), gives what the forward one-bit walk gives. A bit's
// position is 8 * byteOffset + bit for offsets of either sign, and a Nil
// block raises NilObjectException and reaches nothing. The
// stand-in's blocks lie against inaccessible pages (each case runs with the
// pages at the end and at the start of the bytes) with guarded slack on the
// other side, so a stray access faults or shows. Every test runs twice: the
// size read through the host's direct entry "memoryBlockGetSize", and
// through the "Size" property of a host without that entry.
#include <cstdint>
#include <functional>
#include <tuple>

#include "bit_numbering.h"
#include "bit_runs.h"
#include "brimtool3_fixture.h"

namespace vhtest {
namespace {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;
using standin::GuardedEdge;

typedef void (*BitFn)(REALobject, RBInteger);
typedef RBBoolean (*TstFn)(REALobject, RBInteger);
typedef void (*BitAtFn)(REALobject, RBInteger, RBInteger);
typedef RBBoolean (*TstAtFn)(REALobject, RBInteger, RBInteger);
typedef void (*CopyFn)(REALobject, RBInteger, RBInteger, REALobject, RBInteger, RBInteger,
                       RBInteger);
typedef RBBoolean (*CompareFn)(REALobject, RBInteger, RBInteger, REALobject, RBInteger, RBInteger,
                               RBInteger);

constexpr RBInteger kMax = INTPTR_MAX;
constexpr RBInteger kMin = INTPTR_MIN;

const Strings kRaised = {"OutOfBoundsException"};

// The reference: a block's bytes with room around them, changed by the walk
// exactly as the bits are numbered (byteOffset counted from the block's first
// byte). Only runs inside the block come here.
struct Reference {
  static constexpr RBInteger kRoom = 16;
  explicit Reference(const Bytes &bytes) : all(bytes.size() + 2 * kRoom, 0) {
    std::copy(bytes.begin(), bytes.end(), all.begin() + kRoom);
  }
  // As an address (a count of 0 may come with any offset, and reads nothing).
  uint8_t *At(RBInteger byteOffset) { return bits::Offset(all.data() + kRoom, byteOffset); }
  Bytes Block(size_t size) const {
    return Bytes(all.begin() + kRoom, all.begin() + kRoom + static_cast<RBInteger>(size));
  }
  Bytes all;
};

// How the plugin learns a block's size.
enum class SizeEntry { kDirect, kProperty };
const char *SizeEntryName(SizeEntry way) {
  return way == SizeEntry::kDirect ? "DirectEntry" : "Property";
}

class EdgesBase : public Brimtool3 {
 protected:
  virtual SizeEntry Way() const = 0;

  void SetUp() override {
    Brimtool3::SetUp();
    if (Way() == SizeEntry::kProperty) host().Forget("memoryBlockGetSize");
    Start();
    set = Method<BitFn>(kBitwise, vh3::kBitSet);
    tst = Method<TstFn>(kBitwise, vh3::kBitTst);
    clr = Method<BitFn>(kBitwise, vh3::kBitClr);
    setAt = Method<BitAtFn>(
        kBitwise, vh3::kBitSetAt);
    tstAt = Method<TstAtFn>(
        kBitwise,
        vh3::kBitTstAt);
    clrAt = Method<BitAtFn>(
        kBitwise, vh3::kBitClrAt);
    copy = Method<CopyFn>(
        kBitwise,
        vh3::kCopyBitsTo);
    compare = Method<CompareFn>(
        kBitwise,
        vh3::kCompareBits);
    host().ClearLog();
  }

  // The log line of a size read of the block named `block`.
  std::string SizeRead(const std::string &block) const {
    return Way() == SizeEntry::kDirect ? "memoryBlockGetSize(" + block + ")"
                                       : "REALGetPropValueInteger(" + block + ", \"Size\")";
  }

  REALobject NewBlock(bool sizeKnown, const Bytes &bytes, GuardedEdge edge) {
    return sizeKnown ? host().NewMemoryBlock(bytes, edge) : host().NewPointerBlock(bytes, edge);
  }

  // After a call: what the call raised, and that every block kept its slack.
  Strings Raised() {
    EXPECT_EQ(host().DamagedBlocks(), Strings());
    return host().TakeRaised();
  }

  BitFn set = nullptr, clr = nullptr;
  TstFn tst = nullptr;
  BitAtFn setAt = nullptr, clrAt = nullptr;
  TstAtFn tstAt = nullptr;
  CopyFn copy = nullptr;
  CompareFn compare = nullptr;
};

class BlockEdges : public EdgesBase, public ::testing::WithParamInterface<SizeEntry> {
 protected:
  SizeEntry Way() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(SizeFrom, BlockEdges,
                         ::testing::Values(SizeEntry::kDirect, SizeEntry::kProperty),
                         [](const ::testing::TestParamInfo<SizeEntry> &p) {
                           return std::string(SizeEntryName(p.param));
                         });

const GuardedEdge kEdges[] = {GuardedEdge::End, GuardedEdge::Start};
const char *EdgeName(GuardedEdge e) { return e == GuardedEdge::End ? "pages after" : "pages before"; }

// One bit of a 2-byte block, from byte offset `byteOffset`.
struct BitCase {
  const char *what;
  RBInteger byteOffset, bit;
  bool inside;  // its byte is byte 0 or 1 of the block
};

const BitCase kBitCases[] = {
    {"first bit", 0, 0, true},
    {"last bit", 0, 15, true},
    {"bit 16: the byte after the block", 0, 16, false},
    {"-8: the byte before the block", 0, -8, false},
    {"-1: bit 7 of the byte before", 0, -1, false},
    {"far past the end", 0, 1000000, false},
    {"the largest bit", 0, kMax, false},
    {"the smallest bit", 0, kMin, false},
    {"offset 1, bit 7: the last bit", 1, 7, true},
    {"offset 1, bit 8: past the end", 1, 8, false},
    {"offset 2, bit -8: byte 1", 2, -8, true},
    {"offset 2, bit -1: bit 7 of byte 1", 2, -1, true},
    {"offset 2, bit 0: past the end", 2, 0, false},
    {"offset -1, bit 8: byte 0", -1, 8, true},
    {"offset -1, bit 7: before the block", -1, 7, false},
    {"offset -1, bit 15: byte 0", -1, 15, true},
    {"largest offset", kMax, 0, false},
    {"smallest offset", kMin, 0, false},
    {"largest offset and bit: no wrap back into the block", kMax, kMax, false},
    {"smallest offset and bit", kMin, kMin, false},
    {"offset -(largest bit / 8) - 1, largest bit: byte -1", -(kMax >> 3) - 1, kMax, false},
};

TEST_P(BlockEdges, SingleBits) {
  const Bytes bytes = {0x5A, 0xC3};
  const uint8_t ones = 0xFF, zeros = 0x00;
  for (const BitCase &c : kBitCases) {
    for (bool sizeKnown : {true, false}) {
      if (!sizeKnown && !c.inside) continue;  // would write outside: the pages' part, below
      for (GuardedEdge edge : kEdges) {
        SCOPED_TRACE(std::string(c.what) + (sizeKnown ? ", known size, " : ", size -1, ") +
                     EdgeName(edge));
        const Strings expectRaised = c.inside ? Strings() : kRaised;
        const bool plain = c.byteOffset == 0;
        // Set and clear, in both forms; the reference copies one bit of ones or zeros.
        struct Write {
          const char *name;
          BitFn plainForm;
          BitAtFn offsetForm;
          const uint8_t *from;
        } writes[] = {{"BitSet", set, setAt, &ones}, {"BitClr", clr, clrAt, &zeros}};
        for (const Write &w : writes) {
          for (bool offsetForm : {false, true}) {
            if (!offsetForm && !plain) continue;
            SCOPED_TRACE(std::string(w.name) + (offsetForm ? " with offset" : ""));
            REALobject block = NewBlock(sizeKnown, bytes, edge);
            Reference ref(bytes);
            if (c.inside) {
              bits::CopyRunWalk(const_cast<uint8_t *>(w.from), 0, ref.At(c.byteOffset), c.bit, 1);
            }
            if (offsetForm) {
              w.offsetForm(block, c.byteOffset, c.bit);
            } else {
              w.plainForm(block, c.bit);
            }
            EXPECT_EQ(host().Bytes(block), ref.Block(bytes.size()));
            EXPECT_EQ(Raised(), expectRaised);
          }
        }
        for (bool offsetForm : {false, true}) {
          if (!offsetForm && !plain) continue;
          SCOPED_TRACE(offsetForm ? "BitTst with offset" : "BitTst");
          REALobject block = NewBlock(sizeKnown, bytes, edge);
          Reference ref(bytes);
          bool expected = c.inside && !bits::CompareRunsWalk(const_cast<uint8_t *>(&zeros), 0,
                                                             ref.At(c.byteOffset), c.bit, 1);
          RBBoolean got = offsetForm ? tstAt(block, c.byteOffset, c.bit) : tst(block, c.bit);
          EXPECT_EQ(got, expected ? 1 : 0);
          EXPECT_EQ(host().Bytes(block), bytes);
          EXPECT_EQ(Raised(), expectRaised);
        }
      }
    }
  }
}

// Runs between two 4-byte blocks.
struct RunCase {
  const char *what;
  RBInteger srcByte, srcBit, dstByte, dstBit, count;
  bool srcInside, dstInside;  // every byte of that run is in its block
};

const RunCase kRunCases[] = {
    {"whole blocks", 0, 0, 0, 0, 32, true, true},
    {"last bit to last bit", 0, 31, 3, 7, 1, true, true},
    {"shifted, ending on the last bit", 0, 3, 0, 5, 27, true, true},
    {"bit offsets of 8 and more", 0, 9, 1, 12, 11, true, true},
    {"one bit too many", 0, 0, 0, 0, 33, false, false},
    {"source one bit past the end", 0, 1, 0, 0, 32, false, true},
    {"destination one bit past the end", 0, 0, 0, 1, 32, true, false},
    {"source from the byte before", -1, 7, 0, 0, 2, false, true},
    {"destination from the byte before", 0, 0, 0, -8, 9, true, false},
    {"negative bit offsets that stay in the block", 1, -3, 2, -16, 8, true, true},
    {"negative bit offset reaching the byte before", 0, -3, 0, 0, 8, false, true},
    {"destination far past the end", 0, 0, 0, 1000000, 8, true, false},
    {"source far past the end", 0, 1000000, 0, 0, 8, false, true},
    {"the largest count", 0, 0, 0, 0, kMax, false, false},
    {"the largest bit offset", 0, kMax, 0, 0, 1, false, true},
    {"the largest byte offset", 0, 0, kMax, 0, 8, true, false},
    {"the smallest byte offset", kMin, 0, 0, 0, 8, false, true},
    {"the smallest bit offset", 0, 0, 0, kMin, 8, true, false},
    {"largest offsets: no wrap back into the block", kMax, kMax, 0, 0, 8, false, true},
    {"count 0 addresses nothing", kMin, kMin, kMax, kMax, 0, true, true},
    {"a negative count addresses nothing", 100, 0, -100, 0, -7, true, true},
};

TEST_P(BlockEdges, CopyAndCompareRuns) {
  const Bytes srcBytes = {0xA5, 0x3C, 0x0F, 0xE1};
  const Bytes dstBytes = {0x5A, 0x00, 0xFF, 0x96};
  for (const RunCase &c : kRunCases) {
    for (bool srcKnown : {true, false}) {
      for (bool dstKnown : {true, false}) {
        // A run outside a block of unknown size would really go outside.
        if ((!srcKnown && !c.srcInside) || (!dstKnown && !c.dstInside)) continue;
        const bool raises = !c.srcInside || !c.dstInside;
        for (GuardedEdge edge : kEdges) {
          SCOPED_TRACE(std::string(c.what) + (srcKnown ? ", source of known size" : ", source size -1") +
                       (dstKnown ? ", destination of known size, " : ", destination size -1, ") +
                       EdgeName(edge));
          Reference srcRef(srcBytes), dstRef(dstBytes);
          if (!raises) {
            bits::CopyRunWalk(srcRef.At(c.srcByte), c.srcBit, dstRef.At(c.dstByte), c.dstBit,
                              c.count);
          }
          REALobject src = NewBlock(srcKnown, srcBytes, edge);
          REALobject dst = NewBlock(dstKnown, dstBytes, edge);
          copy(src, c.srcByte, c.srcBit, dst, c.dstByte, c.dstBit, c.count);
          EXPECT_EQ(host().Bytes(dst), dstRef.Block(dstBytes.size()));
          EXPECT_EQ(host().Bytes(src), srcBytes);
          EXPECT_EQ(Raised(), raises ? kRaised : Strings());

          // The same runs compared, on the blocks as they were and after the copy.
          for (bool copied : {false, true}) {
            REALobject a = NewBlock(srcKnown, srcBytes, edge);
            REALobject b = NewBlock(dstKnown, copied ? dstRef.Block(dstBytes.size()) : dstBytes, edge);
            Reference aRef(srcBytes), bRef(host().Bytes(b));
            bool expected = !raises && bits::CompareRunsWalk(aRef.At(c.srcByte), c.srcBit,
                                                             bRef.At(c.dstByte), c.dstBit, c.count);
            EXPECT_EQ(compare(a, c.srcByte, c.srcBit, b, c.dstByte, c.dstBit, c.count),
                      expected ? 1 : 0);
            EXPECT_EQ(host().Bytes(a), srcBytes);
            EXPECT_EQ(Raised(), raises ? kRaised : Strings());
          }
        }
      }
    }
  }
}

// Runs within one 4-byte block: the destination may start inside the source.
TEST_P(BlockEdges, RunsWithinOneBlock) {
  const Bytes bytes = {0xA5, 0x3C, 0x0F, 0xE1};
  struct Case {
    const char *what;
    RBInteger srcByte, srcBit, dstByte, dstBit, count;
    bool inside;
  } cases[] = {
      {"repeat up to the last bit", 0, 0, 0, 3, 29, true},
      {"repeat one bit past the end", 0, 0, 0, 3, 30, false},
      {"backwards from the last bit", 0, 5, 0, 0, 27, true},
      {"source before the block", -1, 0, 0, 0, 16, false},
  };
  for (const Case &c : cases) {
    for (GuardedEdge edge : kEdges) {
      SCOPED_TRACE(std::string(c.what) + ", " + EdgeName(edge));
      Reference ref(bytes);
      if (c.inside) bits::CopyRunWalk(ref.At(c.srcByte), c.srcBit, ref.At(c.dstByte), c.dstBit, c.count);
      REALobject block = host().NewMemoryBlock(bytes, edge);
      copy(block, c.srcByte, c.srcBit, block, c.dstByte, c.dstBit, c.count);
      EXPECT_EQ(host().Bytes(block), ref.Block(bytes.size()));
      EXPECT_EQ(Raised(), c.inside ? Strings() : kRaised);
      bool expected = c.inside && bits::CompareRunsWalk(ref.At(c.srcByte), c.srcBit,
                                                        ref.At(c.dstByte), c.dstBit, c.count);
      EXPECT_EQ(compare(block, c.srcByte, c.srcBit, block, c.dstByte, c.dstBit, c.count),
                expected ? 1 : 0);
      EXPECT_EQ(Raised(), c.inside ? Strings() : kRaised);
    }
  }
}

// Offsets whose sizes would overflow if added up bit by bit, but whose bits
// lie in the block, act exactly as the small offsets that name the same bits.
TEST_P(BlockEdges, HugeOffsetsThatNameBitsInsideTheBlock) {
  const RBInteger top = kMax >> 3;  // the largest bit offset is bit 7 of byte `top`
  struct Case {
    const char *what;
    RBInteger byteOffset, bitOffset;  // huge
    RBInteger sameByte, sameBit;      // the same bit, small
  } cases[] = {
      {"largest bit offset from byte -top", -top, kMax, 0, 7},
      {"largest bit offset from byte 1 - top", 1 - top, kMax, 1, 7},
      {"largest bit offset less 10 from byte 2 - top", 2 - top, kMax - 10, 0, 13},
  };
  const Bytes bytes(4, 0x00);
  for (const Case &c : cases) {
    for (bool sizeKnown : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (sizeKnown ? ", known size" : ", size -1"));
      for (RBInteger count : {RBInteger(1), RBInteger(9), RBInteger(17)}) {
        SCOPED_TRACE(count);
        if (c.sameByte * 8 + c.sameBit + count > 32) continue;
        REALobject huge = NewBlock(sizeKnown, bytes, GuardedEdge::End);
        REALobject small = NewBlock(sizeKnown, bytes, GuardedEdge::End);
        REALobject source = host().NewMemoryBlock({0xB7, 0x6D, 0xDB, 0x6E});
        copy(source, 0, 3, huge, c.byteOffset, c.bitOffset, count);
        copy(source, 0, 3, small, c.sameByte, c.sameBit, count);
        EXPECT_EQ(host().Bytes(huge), host().Bytes(small));
        EXPECT_NE(host().Bytes(huge), bytes);
        EXPECT_EQ(compare(huge, c.byteOffset, c.bitOffset, source, 0, 3, count), 1);
        EXPECT_EQ(compare(source, 0, 3, huge, c.byteOffset, c.bitOffset, count), 1);
        // As the source of a copy.
        REALobject fromHuge = host().NewMemoryBlock(Bytes(4, 0));
        REALobject fromSmall = host().NewMemoryBlock(Bytes(4, 0));
        copy(huge, c.byteOffset, c.bitOffset, fromHuge, 0, 1, count);
        copy(small, c.sameByte, c.sameBit, fromSmall, 0, 1, count);
        EXPECT_EQ(host().Bytes(fromHuge), host().Bytes(fromSmall));
        EXPECT_EQ(Raised(), Strings());
      }
      REALobject block = NewBlock(sizeKnown, bytes, GuardedEdge::End);
      setAt(block, c.byteOffset, c.bitOffset);
      EXPECT_EQ(tstAt(block, c.sameByte, c.sameBit), 1);
      clrAt(block, c.sameByte, c.sameBit);
      EXPECT_EQ(tstAt(block, c.byteOffset, c.bitOffset), 0);
      EXPECT_EQ(Raised(), Strings());
    }
  }
}

// Negative byte and bit offsets, with the bits they name worked out by hand
// (position 8 * byteOffset + bit: byte position >> 3, bit position & 7), in
// every form, on a 2-byte block.
struct NegativeBit {
  RBInteger byteOffset, bit;
  int byte;  // the byte it names, -1 when outside the block (raises)
  uint8_t mask;
};

const NegativeBit kNegativeBits[] = {
    {0, -1, -1, 0},    {0, -8, -1, 0},     {0, -9, -1, 0},    {1, -1, 0, 0x01},
    {1, -8, 0, 0x80},  {1, -9, -1, 0},     {2, -3, 1, 0x04},  {2, -16, 0, 0x80},
    {2, -17, -1, 0},   {3, -9, 1, 0x01},   {3, -17, 0, 0x01}, {-1, 8, 0, 0x80},
    {-1, 15, 0, 0x01}, {-1, 7, -1, 0},     {-2, 23, 0, 0x01}, {-1, 16, 1, 0x80},
    {-3, 39, 1, 0x01}, {-1, -1, -1, 0},
};

TEST_P(BlockEdges, NegativeOffsetsNameTheBitAtEightTimesTheByteOffsetPlusTheBit) {
  for (const NegativeBit &c : kNegativeBits) {
    const bool inside = c.byte >= 0;
    Bytes only(2, 0x00), allBut(2, 0xFF);
    if (inside) {
      only[c.byte] = c.mask;
      allBut[c.byte] = static_cast<uint8_t>(~c.mask);
    }
    const Strings raised = inside ? Strings() : kRaised;
    for (bool offsetForm : {false, true}) {
      if (!offsetForm && c.byteOffset != 0) continue;
      SCOPED_TRACE("byte offset " + std::to_string(c.byteOffset) + ", bit " +
                   std::to_string(c.bit) + (offsetForm ? ", offset form" : ""));
      auto write = [&](BitFn plainForm, BitAtFn atForm, const Bytes &from) {
        REALobject block = host().NewMemoryBlock(from);
        offsetForm ? atForm(block, c.byteOffset, c.bit) : plainForm(block, c.bit);
        return host().Bytes(block);
      };
      EXPECT_EQ(write(set, setAt, Bytes(2, 0x00)), inside ? only : Bytes(2, 0x00));
      EXPECT_EQ(Raised(), raised);
      EXPECT_EQ(write(clr, clrAt, Bytes(2, 0xFF)), inside ? allBut : Bytes(2, 0xFF));
      EXPECT_EQ(Raised(), raised);
      for (bool onlyThatBit : {true, false}) {
        REALobject block = host().NewMemoryBlock(onlyThatBit ? only : allBut);
        RBBoolean got = offsetForm ? tstAt(block, c.byteOffset, c.bit) : tst(block, c.bit);
        EXPECT_EQ(got, inside && onlyThatBit ? 1 : 0);
        EXPECT_EQ(Raised(), raised);
      }
    }
  }
}

// Runs of eight bits from negative offsets, results worked out by hand: a
// destination run in 00 00 receiving the ones of FF, or a source run in
// FF 00 copied into 00.
TEST_P(BlockEdges, RunsFromNegativeOffsets) {
  struct Case {
    const char *what;
    RBInteger srcByte, srcBit, dstByte, dstBit;
    Bytes copied;  // the destination afterwards; empty: raises
  } cases[] = {
      {"to (1, -8): from bit 0", 0, 0, 1, -8, {0xFF, 0x00}},
      {"to (1, -4): from bit 4", 0, 0, 1, -4, {0x0F, 0xF0}},
      {"to (2, -12): from bit 4", 0, 0, 2, -12, {0x0F, 0xF0}},
      {"to (-1, 12): from bit 4", 0, 0, -1, 12, {0x0F, 0xF0}},
      {"to (1, -1): from bit 7", 0, 0, 1, -1, {0x01, 0xFE}},
      {"to (0, -1): bit 7 of the byte before", 0, 0, 0, -1, {}},
      {"to (-1, 7): the byte before", 0, 0, -1, 7, {}},
      {"to (2, -8): byte 1", 0, 0, 2, -8, {0x00, 0xFF}},
      {"to (2, -7): one bit past the end", 0, 0, 2, -7, {}},
      {"from (1, -8): bit 0", 1, -8, 0, 0, {0xFF}},
      {"from (-1, 8): bit 0", -1, 8, 0, 0, {0xFF}},
      {"from (2, -12): bit 4", 2, -12, 0, 0, {0xF0}},
      {"from (0, -1): the byte before", 0, -1, 0, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Strings raised = c.copied.empty() ? kRaised : Strings();
    REALobject ones = host().NewMemoryBlock({0xFF});
    REALobject to = host().NewMemoryBlock({0x00, 0x00});
    if (c.srcByte != 0 || c.srcBit != 0) {
      REALobject from = host().NewMemoryBlock({0xFF, 0x00});
      REALobject dst = host().NewMemoryBlock({0x00});
      copy(from, c.srcByte, c.srcBit, dst, 0, 0, 8);
      EXPECT_EQ(host().Bytes(dst), c.copied.empty() ? Bytes{0x00} : c.copied);
      EXPECT_EQ(Raised(), raised);
      EXPECT_EQ(compare(from, c.srcByte, c.srcBit, dst, 0, 0, 8), c.copied.empty() ? 0 : 1);
      EXPECT_EQ(Raised(), raised);
      continue;
    }
    copy(ones, 0, 0, to, c.dstByte, c.dstBit, 8);
    EXPECT_EQ(host().Bytes(to), c.copied.empty() ? Bytes(2, 0x00) : c.copied);
    EXPECT_EQ(Raised(), raised);
    // The same run compared with the ones, and with a byte that differs in
    // its last bit.
    REALobject other = host().NewMemoryBlock({0xFE});
    EXPECT_EQ(compare(to, c.dstByte, c.dstBit, ones, 0, 0, 8), c.copied.empty() ? 0 : 1);
    EXPECT_EQ(Raised(), raised);
    EXPECT_EQ(compare(other, 0, 0, to, c.dstByte, c.dstBit, 8), 0);
    EXPECT_EQ(Raised(), raised);
  }
}

// A Nil block in any place of any bit method: NilObjectException, raised
// once, before the other block is asked anything, whatever the count; no
// block changes and CompareBits and BitTst return False.
TEST_P(BlockEdges, ANilBlockRaisesNilObjectExceptionAndReachesNothing) {
  REALobject block = host().NewMemoryBlock({0xA5, 0x3C});
  host().ClearLog();
  const std::vector<std::pair<const char *, std::function<RBBoolean()>>> calls = {
      {"BitSet", [&] { return set(nullptr, 3), RBBoolean(0); }},
      {"BitClr", [&] { return clr(nullptr, 3), RBBoolean(0); }},
      {"BitTst", [&] { return tst(nullptr, 3); }},
      {"BitSet with offset", [&] { return setAt(nullptr, 1, -3), RBBoolean(0); }},
      {"BitClr with offset", [&] { return clrAt(nullptr, 1, 3), RBBoolean(0); }},
      {"BitTst with offset", [&] { return tstAt(nullptr, 0, 3); }},
      {"CopyBitsTo, Nil source", [&] { return copy(nullptr, 0, 0, block, 0, 0, 8), RBBoolean(0); }},
      {"CopyBitsTo, Nil destination",
       [&] { return copy(block, 0, 0, nullptr, 0, 0, 8), RBBoolean(0); }},
      {"CopyBitsTo, both Nil", [&] { return copy(nullptr, 0, 0, nullptr, 0, 0, 8), RBBoolean(0); }},
      {"CopyBitsTo of 0 bits", [&] { return copy(block, 0, 0, nullptr, 0, 0, 0), RBBoolean(0); }},
      {"CopyBitsTo of -5 bits", [&] { return copy(nullptr, 0, 0, block, 0, 0, -5), RBBoolean(0); }},
      {"CompareBits, Nil blockA", [&] { return compare(nullptr, 0, 0, block, 0, 0, 8); }},
      {"CompareBits, Nil blockB", [&] { return compare(block, 0, 0, nullptr, 0, 0, 8); }},
      {"CompareBits of 0 bits", [&] { return compare(nullptr, 0, 0, block, 0, 0, 0); }},
      {"CompareBits of 0 bits, Nil blockB", [&] { return compare(block, 0, 0, nullptr, 0, 0, 0); }},
  };
  for (const auto &call : calls) {
    SCOPED_TRACE(call.first);
    EXPECT_EQ(call.second(), 0);
    EXPECT_EQ(Raised(), Strings{"NilObjectException"});
    Strings asked = host().Calls();
    host().ClearLog();
    ASSERT_EQ(asked.size(), 4u) << ::testing::PrintToString(asked);
    EXPECT_EQ(asked[0], "pluginObjectType(\"NilObjectException\")");
    EXPECT_EQ(asked[2].rfind("RuntimeRaiseException(NilObjectException#", 0), 0u) << asked[2];
    EXPECT_EQ(host().Bytes(block), (Bytes{0xA5, 0x3C}));
  }
}

TEST_P(BlockEdges, ARefusedCallAsksForTheSizeThenRaisesAndReleasesItsReference) {
  REALobject a = host().NewMemoryBlock({0x00, 0x00});
  REALobject b = host().NewMemoryBlock({0xFF});
  set(a, -8);
  EXPECT_EQ(compare(a, 0, 0, b, 0, 1, 8), 0);
  EXPECT_EQ(host().Calls(),
            (Strings{
                "REALLoadObjectMethod(MemoryBlock#1, \"Operator_Convert() As Ptr\")",
                "MemoryBlock#1.Operator_Convert()",
                SizeRead("MemoryBlock#1"),
                "pluginObjectType(\"OutOfBoundsException\")",
                "CreateInstance(OutOfBoundsException) -> OutOfBoundsException#3",
                "RuntimeRaiseException(OutOfBoundsException#3)",
                "REALUnlockObject(OutOfBoundsException#3)",
                "MemoryBlock#1.Operator_Convert()",
                "MemoryBlock#2.Operator_Convert()",
                SizeRead("MemoryBlock#1"),
                SizeRead("MemoryBlock#2"),
                "pluginObjectType(\"OutOfBoundsException\")",
                "CreateInstance(OutOfBoundsException) -> OutOfBoundsException#4",
                "RuntimeRaiseException(OutOfBoundsException#4)",
                "REALUnlockObject(OutOfBoundsException#4)",
            }));
  EXPECT_EQ(host().TakeRaised(), (Strings{"OutOfBoundsException", "OutOfBoundsException"}));
  EXPECT_EQ(host().Bytes(a), (Bytes{0x00, 0x00}));
}

TEST_P(BlockEdges, AnInsideCallAsksEachBlockForItsSizeOnceAfterItsAddress) {
  REALobject a = host().NewMemoryBlock({0x00, 0x00});
  REALobject b = host().NewPointerBlock({0xFF});
  copy(b, 0, 0, a, 0, 4, 8);
  EXPECT_EQ(host().Bytes(a), (Bytes{0x0F, 0xF0}));
  EXPECT_EQ(host().Calls(), (Strings{
                                "REALLoadObjectMethod(MemoryBlock#2, \"Operator_Convert() As Ptr\")",
                                "MemoryBlock#2.Operator_Convert()",
                                "MemoryBlock#1.Operator_Convert()",
                                SizeRead("MemoryBlock#2"),
                                SizeRead("MemoryBlock#1"),
                            }));
}

// What a host without some of the entries gets.
struct MissingEntries {
  const char *what;
  Strings forget;
  bool checksByProperty;  // without the direct entry, the size is still read
                          // (so a call outside touches nothing)
  Strings raised;         // what a call outside raises
};

class HostWithout
    : public EdgesBase,
      public ::testing::WithParamInterface<std::tuple<MissingEntries, SizeEntry>> {
 protected:
  SizeEntry Way() const override { return std::get<1>(GetParam()); }
};

TEST_P(HostWithout, Entries) {
  const MissingEntries &c = std::get<0>(GetParam());
  for (const std::string &name : c.forget) host().Forget(name);
  REALobject block = host().NewMemoryBlock({0x00, 0x00});
  set(block, 9);
  EXPECT_EQ(tst(block, 9), 1);
  EXPECT_EQ(host().Bytes(block), (Bytes{0x00, 0x40}));
  if (Way() == SizeEntry::kProperty && !c.checksByProperty) {
    return;  // calls outside would really go outside
  }
  set(block, 16);
  clrAt(block, 1, 8);
  EXPECT_EQ(tstAt(block, -1, 7), 0);
  copy(block, 0, 0, block, 0, 1, 16);
  EXPECT_EQ(host().Bytes(block), (Bytes{0x00, 0x40}));
  Strings raised;
  for (int i = 0; i < 4; ++i) raised.insert(raised.end(), c.raised.begin(), c.raised.end());
  EXPECT_EQ(Raised(), raised);
}

INSTANTIATE_TEST_SUITE_P(
    BlockEdges, HostWithout,
    ::testing::Combine(
        ::testing::Values(
            MissingEntries{"OlderPropertyEntryAlone", {"REALGetPropValueInteger"}, true, kRaised},
            MissingEntries{"AnyPropertyEntry", {"REALGetPropValueInteger", "REALGetPropValueInt"},
                           false, kRaised},
            MissingEntries{"RuntimeRaiseException", {"RuntimeRaiseException"}, true, {}},
            MissingEntries{"PluginObjectType", {"pluginObjectType"}, true, {}},
            MissingEntries{"CreateInstance", {"CreateInstance"}, true, {}}),
        ::testing::Values(SizeEntry::kDirect, SizeEntry::kProperty)),
    [](const ::testing::TestParamInfo<std::tuple<MissingEntries, SizeEntry>> &p) {
      return std::string(std::get<0>(p.param).what) + "_SizeFrom" +
             SizeEntryName(std::get<1>(p.param));
    });

}  // namespace
}  // namespace vhtest
