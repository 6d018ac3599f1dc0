// What the engine's files share beyond bit fields and kernels: which runs
// are lean, how a destination run lies against its source, and the copies
// that more than one file calls.
//
//   lean     a run of kLeanMinBits to kLeanMaxBits bits (65 to 1016) at
//            non-negative positions: there a call's fixed cost outweighs its
//            bytes, so such runs take straight-line paths (Lean... in
//            runs.cpp and repeats.cpp) with no kernel dispatch
//   general  every other run (the out-of-line paths in runs.cpp)
//   g        the distance in bits from a copy's first source bit to its
//            first destination bit, within one block
//   pattern  the first g source bits, which a destination that starts
//            inside its source (0 < g < count) receives repeated
#pragma once

#include <stdint.h>

#include "fields.h"

namespace bits::engine {

constexpr unsigned kLeanMinBits = 65;
constexpr unsigned kLeanMaxBits = 1016;

// Whether both bit positions lie from 0 to 2^61, so that no bit index of a
// short run nears overflow.
VH_INLINE bool BothNear(int64_t bitA, int64_t bitB) {
  return (static_cast<uint64_t>(bitA | bitB) >> 61) == 0;
}

// Whether a run is lean: both positions near (above) and a count in the
// lean range.
VH_INLINE bool IsLean(int64_t bitA, int64_t bitB, int64_t count) {
  return static_cast<uint64_t>(count) - kLeanMinBits <= kLeanMaxBits - kLeanMinBits &&
         BothNear(bitA, bitB);
}

// How a copy's destination lies against its source. The forward one-bit
// walk gives three behaviours:
//   kCopy     the runs share no byte, or they share bytes and the
//             destination starts before the source or wholly after it:
//             the source's bits as they were, by a copy that reads each
//             chunk before it writes it
//   kNothing  the destination is the source (g = 0): memory stays as it is
//   kRepeat   the destination starts g bits into the source (0 < g < count):
//             the pattern, repeated
enum class Overlap { kCopy, kNothing, kRepeat };

struct Placement {
  Overlap overlap;
  uint64_t g;  // for kRepeat
};

VH_INLINE Placement Place(Position s, Position d, uint64_t count) {
  const auto sFirst = reinterpret_cast<uintptr_t>(s.byte);
  const auto dFirst = reinterpret_cast<uintptr_t>(d.byte);
  if (sFirst <= LastByteAddress(d.byte, d.bit, count) &&
      dFirst <= LastByteAddress(s.byte, s.bit, count)) {
    // The runs share bytes, so they lie in one block and their distance is
    // an ordinary number.
    const int64_t g = static_cast<int64_t>(static_cast<intptr_t>(dFirst - sFirst)) * 8 +
                      static_cast<int64_t>(d.bit) - static_cast<int64_t>(s.bit);
    if (g == 0) return {Overlap::kNothing, 0};
    if (g > 0 && static_cast<uint64_t>(g) < count) return {Overlap::kRepeat, static_cast<uint64_t>(g)};
  }
  return {Overlap::kCopy, 0};
}

// The general paths (runs.cpp): right for every run, any count, any
// positions; the entry sends them every run it and the lean paths don't
// take. The benchmark calls them directly to time lean runs without the
// lean paths.
void CopyGeneral(uint8_t *srcBase, int64_t srcBit, uint8_t *dstBase, int64_t dstBit,
                 int64_t count);
bool CompareGeneral(uint8_t *baseA, int64_t bitA, uint8_t *baseB, int64_t bitB, int64_t count);

// Copies count (>= 1) bits from s to d, chunk by chunk from the front: right
// for runs placed kCopy. (runs.cpp)
void CopyForward(Position s, Position d, uint64_t count);

// Fills a run placed kRepeat: count bits from d, g bits after s. (repeats.cpp)
void Repeat(Position s, Position d, uint64_t g, uint64_t count);

// Repeat for a lean run and a pattern of up to 64 bits. (repeats.cpp)
void LeanRepeat(Position s, Position d, unsigned g, unsigned count);

}  // namespace bits::engine
