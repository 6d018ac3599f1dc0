// One copy or compare case for the bit-run engine, and the oracle that runs
// it through both the engine and the one-bit walk: shared by the
// differential tests and the fuzz target.
//
// Every block is its own heap allocation of exactly its size, so a read or
// write past a block is caught by AddressSanitizer; every byte of every
// block is compared afterwards, so a stray write inside a block is caught
// everywhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bit_runs.h"

namespace bitcases {

using Bytes = std::vector<uint8_t>;

struct Case {
  bool oneBlock = false;  // both runs in block A
  bool compare = false;   // CompareRuns rather than CopyRun
  // Run A (a copy's source) and run B (a copy's destination), each a byte
  // offset from its block's first byte and a bit offset from there.
  int64_t byteA = 0, bitA = 0;
  int64_t byteB = 0, bitB = 0;
  int64_t count = 0;
};

// The first and the last byte a run covers, counted from its block's first
// byte. A run of no bits is taken to cover the byte of its first bit.
inline int64_t FirstByte(int64_t byteOffset, int64_t bit) { return byteOffset + (bit >> 3); }
inline int64_t LastByte(int64_t byteOffset, int64_t bit, int64_t count) {
  return byteOffset + ((bit + (count > 0 ? count - 1 : 0)) >> 3);
}

// Moves runs up (both by the same amount, keeping their distance) so that
// neither starts before its block's first byte, and returns the least size
// of a block that holds them. byteB is null for a run alone in its block.
inline size_t Fit(int64_t &byteA, int64_t bitA, int64_t *byteB, int64_t bitB, int64_t count) {
  int64_t first = FirstByte(byteA, bitA);
  if (byteB && FirstByte(*byteB, bitB) < first) first = FirstByte(*byteB, bitB);
  if (first < 0) {
    byteA -= first;
    if (byteB) *byteB -= first;
  }
  int64_t last = LastByte(byteA, bitA, count);
  if (byteB && LastByte(*byteB, bitB, count) > last) last = LastByte(*byteB, bitB, count);
  return static_cast<size_t>(last + 1);
}

inline std::string Describe(const Case &c, const Bytes &a, const Bytes &b) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%s %s: A byte %lld bit %lld, B byte %lld bit %lld, count %lld; "
                "block A %zu bytes%s",
                c.compare ? "compare" : "copy", c.oneBlock ? "in one block" : "between blocks",
                static_cast<long long>(c.byteA), static_cast<long long>(c.bitA),
                static_cast<long long>(c.byteB), static_cast<long long>(c.bitB),
                static_cast<long long>(c.count), a.size(),
                c.oneBlock ? "" : (", block B " + std::to_string(b.size()) + " bytes").c_str());
  return text;
}

inline std::string Hex(const Bytes &bytes, size_t at) {
  std::string out;
  size_t from = at < 4 ? 0 : at - 4;
  for (size_t i = from; i < bytes.size() && i < at + 5; ++i) {
    char byte[8];
    std::snprintf(byte, sizeof byte, i == at ? "[%02X]" : " %02X ", bytes[i]);
    out += byte;
  }
  return out;
}

// The first difference between two copies of a block, or "".
inline std::string FirstDifference(const char *name, const Bytes &walk, const Bytes &fast) {
  for (size_t i = 0; i < walk.size(); ++i) {
    if (walk[i] != fast[i]) {
      return std::string("block ") + name + " byte " + std::to_string(i) + ": walk" + Hex(walk, i) +
             " engine" + Hex(fast, i);
    }
  }
  return "";
}

// A run's base as the plugin's methods form it: the block's data address
// plus the byte offset, which may lie before the block when the bit offset
// brings the run back into it.
inline uint8_t *Base(Bytes &block, int64_t byteOffset) {
  return reinterpret_cast<uint8_t *>(reinterpret_cast<uintptr_t>(block.data()) +
                                     static_cast<uintptr_t>(byteOffset));
}

// Runs the case on copies of blocks a and b (b is unused for one block) and
// returns "" when the engine's result equals the walk's on every byte, else
// what differs. The runs must lie inside their blocks.
inline std::string Check(const Case &c, const Bytes &a, const Bytes &b) {
  Bytes walkA(a), fastA(a);
  Bytes walkB(c.oneBlock ? Bytes() : b), fastB(c.oneBlock ? Bytes() : b);
  Bytes &walkOther = c.oneBlock ? walkA : walkB;
  Bytes &fastOther = c.oneBlock ? fastA : fastB;
  if (c.compare) {
    bool walk = bits::CompareRunsWalk(Base(walkA, c.byteA), c.bitA, Base(walkOther, c.byteB),
                                      c.bitB, c.count);
    bool fast =
        bits::CompareRuns(Base(fastA, c.byteA), c.bitA, Base(fastOther, c.byteB), c.bitB, c.count);
    if (walk != fast) {
      return std::string("walk says ") + (walk ? "equal" : "different") + ", engine says " +
             (fast ? "equal" : "different");
    }
  } else {
    bits::CopyRunWalk(Base(walkA, c.byteA), c.bitA, Base(walkOther, c.byteB), c.bitB, c.count);
    bits::CopyRun(Base(fastA, c.byteA), c.bitA, Base(fastOther, c.byteB), c.bitB, c.count);
  }
  std::string difference = FirstDifference("A", walkA, fastA);
  if (difference.empty() && !c.oneBlock) difference = FirstDifference("B", walkB, fastB);
  return difference;
}

}  // namespace bitcases
