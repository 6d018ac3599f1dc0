// The engine's entry: CopyRun and CompareRuns, which sort each run onto its
// path. Results equal the forward one-bit walk (walk.cpp) on every byte,
// overlap included (see Place in runs.h for the three behaviours).
//
//   CopyRun, CompareRuns     the entry: one-bit runs (tested first, as a call
//                            of one bit is little more than its fixed cost),
//                            compares of up to a byte, lean whole-byte runs;
//                            everything else goes to a lean path or, out of
//                            line, a general one
//   Lean...                  the lean paths (runs of 65 to 1016 bits, see
//                            runs.h): every load before any store
//   CopyGeneral, CompareGeneral
//                            every other run; a run from a negative bit
//                            position is first rebased onto the byte of its
//                            first bit; runs too long to address take the
//                            walk itself
//   CopyForward              the copy of runs placed kCopy, any length
//
// Only bytes that a run covers are ever read, only bytes of the destination
// run are written, and a partial first or last destination byte keeps its
// other bits. Nothing is allocated and no host is called.
#include <limits.h>

#include "bit_runs.h"
#include "kernels.h"
#include "runs.h"

namespace bits::engine {

void CopyForward(Position s, Position d, uint64_t count) {
  if (count <= 64) {
    const auto n = static_cast<unsigned>(count);
    WriteBits(d.byte, d.bit, n, ReadBits(s.byte, s.bit, n));
    return;
  }
  if (s.bit == d.bit) {
    // Same position in the byte: move every byte the run touches; a partial
    // first or last byte is merged from values read before the move, and
    // whole edge bytes are not read at all, so that no load waits on the
    // stores of the move or of an earlier call.
    const Edges e(d.bit, count);
    if (((d.bit | count) & 7) == 0) {
      MoveBytes(d.byte, s.byte, e.last + 1);
      return;
    }
    const uint8_t first = Merge(d.byte[0], s.byte[0], e.firstMask);
    const uint8_t end = Merge(d.byte[e.last], s.byte[e.last], e.lastMask);
    MoveBytes(d.byte, s.byte, e.last + 1);
    d.byte[0] = first;
    d.byte[e.last] = end;
    return;
  }
  if (d.bit != 0) {
    // Bring the destination to a byte boundary.
    const unsigned head = 8 - d.bit;
    WriteByteBits(d.byte, d.bit, head, ReadByteBits(s.byte, s.bit, head));
    s = Ahead(s, head);
    d = Ahead(d, head);
    count -= head;
  }
  const auto bytes = static_cast<size_t>(count >> 3);
  const auto rest = static_cast<unsigned>(count & 7);
  if (s.bit == 0) {
    MoveBytes(d.byte, s.byte, bytes);
  } else {
    ShiftCopyBytes(d.byte, s.byte, s.bit, bytes);
  }
  if (rest != 0) {
    WriteByteBits(d.byte + bytes, 0, rest, ReadByteBits(s.byte + bytes, s.bit, rest));
  }
}

namespace {

// --- Lean paths

// A lean run from s laid on a run b that starts at a different bit of its
// byte, with b's edges e (LeanCompare). b's bytes between its edges are
// compared with shifted bytes: q[j - 1] << k | q[j] >> (8 - k), q
// being the source's first byte when the source starts nearer the top of
// its byte, else the byte after. `first` and `last` are what b's first
// and last byte must hold, valid under their masks.
struct ShiftedRun {
  unsigned k;
  const uint8_t *q;
  unsigned first;
  unsigned last;

  VH_INLINE ShiftedRun(Position s, unsigned db, unsigned n, const Edges &e)
      : k((s.bit - db) & 7), q(s.bit > db ? s.byte + 1 : s.byte) {
    // Byte 0 takes the low bits of s[0] too when q is s + 1. The last
    // byte's low k bits would be q[last] >> (8 - k): the source's last byte
    // is q[last] when the run reaches into it, and otherwise q[last - 1],
    // whose bits then land outside the mask.
    first = q[0] >> (8 - k);
    if (s.bit > db) first |= static_cast<unsigned>(s.byte[0]) << k;
    const size_t sourceLast = (s.bit + n - 1) >> 3;
    last = static_cast<unsigned>(q[e.last - 1]) << k | s.byte[sourceLast] >> (8 - k);
  }
};

// A lean run placed kCopy at the same in-byte position: every byte the run
// touches is moved (all read before any is written), and the first and
// last byte merged from values read before the move, so no load waits on
// the move's own stores. (Lean runs of whole bytes are moved by CopyRun
// itself, without reading the edges.)
VH_INLINE void LeanMove(Position s, Position d, unsigned n) {
  const Edges e(d.bit, n);
  const uint8_t first = Merge(d.byte[0], s.byte[0], e.firstMask);
  const uint8_t end = Merge(d.byte[e.last], s.byte[e.last], e.lastMask);
  if (e.last > 8) {
    MoveSmall(d.byte + 1, s.byte + 1, e.last - 1);
  } else {
    MoveSmall(d.byte, s.byte, e.last + 1);
  }
  d.byte[0] = first;
  d.byte[e.last] = end;
}

// Copies a lean run, any two runs. Out of line, so that the whole-byte
// moves in CopyRun set up no stack frame.
VH_NOINLINE void LeanCopy(Position s, Position d, unsigned n) {
  const Placement place = Place(s, d, n);
  if (place.overlap == Overlap::kNothing) return;
  if (place.overlap == Overlap::kRepeat) {
    if (place.g <= 64) {
      LeanRepeat(s, d, static_cast<unsigned>(place.g), n);
    } else {
      Repeat(s, d, place.g, n);
    }
    return;
  }
  // LeanMove reads before it writes, which makes it right for every run
  // placed kCopy. Runs at different in-byte positions take the general
  // copy: a lean shifted copy measured no clear gain over it.
  if (s.bit == d.bit) {
    LeanMove(s, d, n);
  } else {
    CopyForward(s, d, n);
  }
}

// Whether lean runs at different in-byte positions are equal: b's edge
// bytes under their masks, the bytes between whole.
VH_NOINLINE bool LeanCompare(Position a, Position b, unsigned n) {
  const Edges e(b.bit, n);
  const ShiftedRun run(a, b.bit, n, e);
  const unsigned edges =
      ((run.first ^ b.byte[0]) & e.firstMask) | ((run.last ^ b.byte[e.last]) & e.lastMask);
  return edges == 0 && ShiftEqualSmall(run.q, run.k, b.byte + 1, e.last - 1);
}

// Whether lean runs at the same in-byte position are equal: the bytes
// between the edges whole, the edges under their masks.
VH_INLINE bool LeanEqual(Position a, Position b, unsigned n) {
  const Edges e(b.bit, n);
  const unsigned edges = ((a.byte[0] ^ b.byte[0]) & e.firstMask) |
                         ((a.byte[e.last] ^ b.byte[e.last]) & e.lastMask);
  return edges == 0 && EqualSmall(a.byte + 1, b.byte + 1, e.last - 1);
}

}  // namespace

// --- General paths

// Whether a run (count > 0) needs the walk: its last bit index would
// overflow, or it is too long to address here. Negative positions are
// rebased first (Rebase), so they never come here.
inline bool NeedsWalk(int64_t bitA, int64_t bitB, int64_t count) {
  const auto limit = static_cast<uint64_t>(INT64_MAX - count);
  return static_cast<uint64_t>(bitA) > limit || static_cast<uint64_t>(bitB) > limit ||
         (static_cast<uint64_t>(count) >> 3) > (SIZE_MAX >> 1);
}

// A run at a negative bit position from its base as the same run from the
// byte that holds its first bit: base + (bit >> 3), bit & 7.
inline void Rebase(uint8_t *&base, int64_t &bit) {
  if (bit >= 0) return;
  const ByteAndBit at = SplitBit(bit);
  base = Offset(base, at.byte);
  bit = at.bit;
}

// Every copy that isn't lean or done in CopyRun; kept out of CopyRun so
// that the lean paths set up no frame for it.
VH_NOINLINE void CopyGeneral(uint8_t *srcBase, int64_t srcBit, uint8_t *dstBase, int64_t dstBit,
                             int64_t count) {
  if (count <= 0) return;
  Rebase(srcBase, srcBit);
  Rebase(dstBase, dstBit);
  if (NeedsWalk(srcBit, dstBit, count)) {
    CopyRunWalk(srcBase, srcBit, dstBase, dstBit, count);
    return;
  }
  const Position s = At(srcBase, srcBit);
  const Position d = At(dstBase, dstBit);
  const auto n = static_cast<uint64_t>(count);
  if (n <= 8 && reinterpret_cast<uintptr_t>(d.byte) - reinterpret_cast<uintptr_t>(s.byte) + 1 > 2) {
    // At most a byte, two bytes or more apart (so placed kCopy): read, then
    // write one or two bytes.
    const auto k = static_cast<unsigned>(n);
    const unsigned x = ReadByteBits(s.byte, s.bit, k);
    if (d.bit + k <= 8) {
      WriteByteBits(d.byte, d.bit, k, x);
    } else {
      WriteByteBits(d.byte, d.bit, 8 - d.bit, x);
      WriteByteBits(d.byte + 1, 0, k - (8 - d.bit), x << (8 - d.bit));
    }
    return;
  }
  const Placement place = Place(s, d, n);
  if (place.overlap == Overlap::kNothing) return;
  if (place.overlap == Overlap::kRepeat) {
    Repeat(s, d, place.g, n);
    return;
  }
  CopyForward(s, d, n);
}

// Every compare that isn't lean or done in CompareRuns, out of line for the
// same reason as CopyGeneral.
VH_NOINLINE bool CompareGeneral(uint8_t *baseA, int64_t bitA, uint8_t *baseB, int64_t bitB,
                                int64_t count) {
  if (count <= 0) return true;
  Rebase(baseA, bitA);
  Rebase(baseB, bitB);
  if (NeedsWalk(bitA, bitB, count)) return CompareRunsWalk(baseA, bitA, baseB, bitB, count);
  Position a = At(baseA, bitA);
  Position b = At(baseB, bitB);
  auto n = static_cast<uint64_t>(count);
  if (n <= 64) {
    const auto k = static_cast<unsigned>(n);
    return ReadBits(a.byte, a.bit, k) == ReadBits(b.byte, b.bit, k);
  }
  if (b.bit != 0) {
    // Bring b to a byte boundary.
    const unsigned head = 8 - b.bit;
    if (ReadByteBits(a.byte, a.bit, head) != ReadByteBits(b.byte, b.bit, head)) return false;
    a = Ahead(a, head);
    b = Ahead(b, head);
    n -= head;
  }
  const auto bytes = static_cast<size_t>(n >> 3);
  const auto rest = static_cast<unsigned>(n & 7);
  if (a.bit == 0) {
    if (!EqualBytes(a.byte, b.byte, bytes)) return false;
  } else if (!ShiftEqualBytes(a.byte, a.bit, b.byte, bytes)) {
    return false;
  }
  return rest == 0 ||
         ReadByteBits(a.byte + bytes, a.bit, rest) == ReadByteBits(b.byte + bytes, 0, rest);
}

}  // namespace bits::engine

namespace bits {

using namespace engine;

void CopyRun(uint8_t *srcBase, int64_t srcBit, uint8_t *dstBase, int64_t dstBit, int64_t count) {
  if (count == 1 && (srcBit | dstBit) >= 0) {
    // One bit: the source byte shifted to put it on top, moved into place.
    const Position s = At(srcBase, srcBit);
    const Position d = At(dstBase, dstBit);
    const unsigned bit = (static_cast<unsigned>(*s.byte) << s.bit) & 0x80u;
    *d.byte = static_cast<uint8_t>((*d.byte & ~(0x80u >> d.bit)) | (bit >> d.bit));
    return;
  }
  if (!IsLean(srcBit, dstBit, count)) {
    CopyGeneral(srcBase, srcBit, dstBase, dstBit, count);
    return;
  }
  const Position s = At(srcBase, srcBit);
  const Position d = At(dstBase, dstBit);
  if (((srcBit | dstBit | count) & 7) == 0) {
    // Whole bytes, the commonest run: a move, unless the destination
    // starts at or inside the source (0 <= d - s < bytes), which LeanCopy
    // places.
    const auto bytes = static_cast<size_t>(count) >> 3;
    const uintptr_t ahead = reinterpret_cast<uintptr_t>(d.byte) - reinterpret_cast<uintptr_t>(s.byte);
    if (ahead >= bytes) {
      MoveSmall(d.byte, s.byte, bytes);
      return;
    }
  }
  LeanCopy(s, d, static_cast<unsigned>(count));
}

bool CompareRuns(uint8_t *baseA, int64_t bitA, uint8_t *baseB, int64_t bitB, int64_t count) {
  if (count == 1 && (bitA | bitB) >= 0) {
    const Position a = At(baseA, bitA);
    const Position b = At(baseB, bitB);
    return (((static_cast<unsigned>(*a.byte) << a.bit) ^ (static_cast<unsigned>(*b.byte) << b.bit)) &
            0x80u) == 0;
  }
  if (!IsLean(bitA, bitB, count)) {
    if (static_cast<uint64_t>(count) - 2 < 7 && BothNear(bitA, bitB)) {
      // 2 to 8 bits: one or two bytes from each side.
      const Position a = At(baseA, bitA);
      const Position b = At(baseB, bitB);
      const auto k = static_cast<unsigned>(count);
      return ReadByteBits(a.byte, a.bit, k) == ReadByteBits(b.byte, b.bit, k);
    }
    return CompareGeneral(baseA, bitA, baseB, bitB, count);
  }
  const Position a = At(baseA, bitA);
  const Position b = At(baseB, bitB);
  if (((bitA | bitB | count) & 7) == 0) {
    return EqualSmall(a.byte, b.byte, static_cast<size_t>(count) >> 3);
  }
  const auto n = static_cast<unsigned>(count);
  return a.bit == b.bit ? LeanEqual(a, b, n) : LeanCompare(a, b, n);
}

}  // namespace bits
