// The byte-wise work of the engine: moves, compares and shifted copies of
// whole bytes, built from words and vectors. A run at in-byte position k of
// its source and 0 of its destination is the source's bytes shifted: byte j
// is s[j] << k | s[j + 1] >> (8 - k) ("shifted bytes" below, k = 1..7).
//
// The suffix of a helper says which byte counts n it takes:
//   ...Blocks  a loop over vectors of one width V, n >= sizeof(V), the last
//              block overlapping the one before (the kernels, kernels.cpp)
//   ...Small   straight-line code for 8 to 128 bytes (7 to 127 for the
//              shifted ones): no loop; the lean runs use these
//   ...Bytes   any n: a kernel, a word loop or single bytes, by n
//
// Vectors are the compilers' generic vector extension (SSE2 on x86, NEON on
// ARM, plain registers where a target has neither), lanes of Word. They go
// by reference only: passing or returning one by value would tie the code
// to one vector calling convention. Each byte lane is masked on its own, so
// results are the same on little- and big-endian machines.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "fields.h"

namespace bits::engine {

// The lane indices 0 .. N-1 as a parameter pack (what std::index_sequence
// gives, without the C++ library, which the macOS build has none of).
template <size_t... I>
struct Lanes {};
template <size_t N, size_t... I>
struct CountLanes : CountLanes<N - 1, N - 1, I...> {};
template <size_t... I>
struct CountLanes<0, I...> {
  typedef Lanes<I...> type;
};
template <size_t N>
using LanesUpTo = typename CountLanes<N>::type;

typedef Word Vector16 __attribute__((vector_size(16)));
typedef Word Vector32 __attribute__((vector_size(32)));
typedef Word Vector64 __attribute__((vector_size(64)));

// The masks Shifted applies for a shift k: hi keeps each byte's own bits
// moved up, lo the bits that come from the byte after.
struct ShiftMasks {
  Word hi;
  Word lo;
  explicit constexpr ShiftMasks(unsigned shift)
      : hi(Spread(0xFFu << shift)), lo(static_cast<Word>(~Spread(0xFFu << shift))) {}
};

// Byte j of the result is (p[j] << shift | p[j + 1] >> (8 - shift)) & 0xFF,
// for shift 1..7: the bytes of a run that starts at bit `shift` of p.
// Reads p[0 .. sizeof(T)].
template <typename T>
VH_INLINE void Shifted(T &out, const uint8_t *p, unsigned shift, const ShiftMasks &m) {
  T next;
  Load(out, p);
  Load(next, p + 1);
  out = ((out << shift) & m.hi) | ((next >> (8 - shift)) & m.lo);
}

// The lower and the upper half of a vector's lanes, or-ed together.
template <typename Half, typename V, size_t... I>
VH_INLINE void FoldHalves(Half &out, const V &v, Lanes<I...>) {
  out = __builtin_shufflevector(v, v, I...) | __builtin_shufflevector(v, v, (I + sizeof...(I))...);
}

// Whether any bit of v is set. Wide vectors fold their halves together
// first, so the lanes reach a scalar register through one 16-byte vector.
template <typename V>
VH_INLINE bool Any(const V &v) {
  constexpr size_t kLanes = sizeof(V) / kWordBytes;
  if constexpr (sizeof(V) == 64) {
    Vector32 half;
    FoldHalves(half, v, LanesUpTo<kLanes / 2>());
    return Any(half);
  } else if constexpr (sizeof(V) == 32) {
    Vector16 half;
    FoldHalves(half, v, LanesUpTo<kLanes / 2>());
    return Any(half);
  } else {
    Word lanes[kLanes];
    memcpy(lanes, &v, sizeof lanes);
    Word any = 0;
    for (Word lane : lanes) any |= lane;
    return any != 0;
  }
}

// Calls get(v, offset) for blocks of sizeof(V) bytes that cover [0, n),
// n in [sizeof(V), 8 * sizeof(V)], the last ones overlapping where n isn't
// a multiple; then stores each block at d + offset. Every get comes before
// the first store.
template <typename V, typename Get>
VH_INLINE void PutSmall(uint8_t *d, size_t n, Get get) {
  constexpr size_t B = sizeof(V);
  if (n <= 2 * B) {
    V x, y;
    get(x, 0);
    get(y, n - B);
    Store(d, x);
    Store(d + n - B, y);
  } else if (n <= 4 * B) {
    V x0, x1, x2, x3;
    get(x0, 0);
    get(x1, B);
    get(x2, n - 2 * B);
    get(x3, n - B);
    Store(d, x0);
    Store(d + B, x1);
    Store(d + n - 2 * B, x2);
    Store(d + n - B, x3);
  } else {
    V x[8];
    for (size_t k = 0; k < 4; ++k) get(x[k], k * B);
    for (size_t k = 0; k < 4; ++k) get(x[4 + k], n - (4 - k) * B);
    for (size_t k = 0; k < 4; ++k) Store(d + k * B, x[k]);
    for (size_t k = 0; k < 4; ++k) Store(d + n - (4 - k) * B, x[4 + k]);
  }
}

// Whether diff(x, y, offset) leaves every block of [0, n) all zero, blocks
// as in PutSmall.
template <typename V, typename Diff>
VH_INLINE bool NoDiffSmall(size_t n, Diff diff) {
  constexpr size_t B = sizeof(V);
  V acc, x;
  diff(acc, n - B);
  if (n <= 2 * B) {
    diff(x, 0);
    acc |= x;
  } else if (n <= 4 * B) {
    diff(x, 0);
    acc |= x;
    diff(x, B);
    acc |= x;
    diff(x, n - 2 * B);
    acc |= x;
  } else {
    for (size_t k = 0; k < 4; ++k) {
      diff(x, k * B);
      acc |= x;
    }
    for (size_t k = 2; k <= 4; ++k) {
      diff(x, n - k * B);
      acc |= x;
    }
  }
  return !Any(acc);
}

// Calls op(VectorType<V>()) with the widest block type that n (>= 8) fills
// at least once: 16-byte vectors from 16 bytes on, words below.
template <typename V>
struct VectorType {
  using type = V;
};
template <typename Op>
VH_INLINE auto ByWidth(size_t n, Op op) {
  return n >= 16 ? op(VectorType<Vector16>()) : op(VectorType<Word>());
}

// memmove of n bytes, 8 <= n <= 128: every load before any store.
VH_INLINE void MoveSmall(uint8_t *d, const uint8_t *s, size_t n) {
  ByWidth(n, [=](auto type) {
    using V = typename decltype(type)::type;
    PutSmall<V>(d, n, [s](V &v, size_t at) { Load(v, s + at); });
  });
}

// memcmp(a, b, n) == 0 for 7 <= n <= 128.
VH_INLINE bool EqualSmall(const uint8_t *a, const uint8_t *b, size_t n) {
  if (n < 8) return memcmp(a, b, n) == 0;
  return ByWidth(n, [=](auto type) {
    using V = typename decltype(type)::type;
    return NoDiffSmall<V>(n, [=](V &x, size_t at) {
      V y;
      Load(x, a + at);
      Load(y, b + at);
      x ^= y;
    });
  });
}

// memmove, with short lengths done here: every load before any store.
VH_INLINE void MoveBytes(uint8_t *d, const uint8_t *s, size_t n) {
  if (n > 128) {
    memmove(d, s, n);
  } else if (n >= 8) {
    MoveSmall(d, s, n);
  } else {
    uint8_t bytes[8];
    for (size_t j = 0; j < n; ++j) bytes[j] = s[j];
    for (size_t j = 0; j < n; ++j) d[j] = bytes[j];
  }
}

// memcmp(a, b, n) == 0, with short lengths done here.
VH_INLINE bool EqualBytes(const uint8_t *a, const uint8_t *b, size_t n) {
  if (n > 64) return memcmp(a, b, n) == 0;
  if (n >= 8) return EqualSmall(a, b, n);
  unsigned diff = 0;
  for (size_t j = 0; j < n; ++j) diff |= static_cast<unsigned>(a[j] ^ b[j]);
  return diff == 0;
}

// Whether a's bytes from bit `shift` (1..7) equal b's over n bytes,
// 7 <= n <= 127: reads a[0..n], b[0..n).
VH_INLINE bool ShiftEqualSmall(const uint8_t *a, unsigned shift, const uint8_t *b, size_t n) {
  if (n < kWordBytes) {
    unsigned diff = 0;
    for (size_t j = 0; j < n; ++j) {
      diff |= static_cast<unsigned>(static_cast<uint8_t>(a[j] << shift | a[j + 1] >> (8 - shift)) ^
                                    b[j]);
    }
    return diff == 0;
  }
  const ShiftMasks m(shift);
  return ByWidth(n, [=](auto type) {
    using V = typename decltype(type)::type;
    return NoDiffSmall<V>(n, [=](V &x, size_t at) {
      V y;
      Shifted(x, a + at, shift, m);
      Load(y, b + at);
      x ^= y;
    });
  });
}

// Shifted bytes: d[j] = s[j] << shift | s[j + 1] >> (8 - shift) for j < n,
// shift 1..7; reads s[0..n]. A destination before its source in one block
// (d <= s) is filled from the source as it was.
void ShiftCopyBytes(uint8_t *d, const uint8_t *s, unsigned shift, size_t n);

// Whether a's bytes from bit `shift` (1..7) equal b's over n bytes: reads
// a[0..n], b[0..n).
bool ShiftEqualBytes(const uint8_t *a, unsigned shift, const uint8_t *b, size_t n);

}  // namespace bits::engine
