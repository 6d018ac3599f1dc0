// The word-at-a-time bit-run engine. Its results equal the forward one-bit
// walk (bit_runs_walk.cpp) on every byte, overlap included:
//
//   - runs whose bytes don't meet, and runs in one block where the
//     destination starts before the source, are a plain copy of the source
//     bits as they were (a forward copy that reads every chunk before it
//     writes it);
//   - a destination that starts at the source's first bit leaves memory as
//     it is;
//   - a destination that starts g bits into the source run (0 < g < count)
//     receives the first g source bits repeated: those bits go out first,
//     then the copied span doubles until the run is full.
//
// Only bytes that a run covers are ever read, only bytes of the destination
// run are written, and a partial first or last destination byte keeps its
// other bits. Word loads and stores go through memcpy (no alignment or
// aliasing assumptions); nothing is allocated.
//
// Runs of 65 to 1016 bits take lean paths (16-byte vectors or words, no
// dispatch, repeats of up to 64-bit patterns a word at a time). Runs that
// touch a negative bit position (where the numbering gives empty masks),
// and runs too long to address, take the walk itself.
#include "bit_runs.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

#include "bit_numbering.h"

namespace bits {
namespace {

#if defined(__GNUC__)
#define VH_INLINE inline __attribute__((always_inline))
#define VH_NOINLINE __attribute__((noinline))
#else
#define VH_INLINE inline
#define VH_NOINLINE
#endif

// The widest scalar register every target handles natively.
#if UINTPTR_MAX > 0xFFFFFFFFu
using Word = uint64_t;
#else
using Word = uint32_t;
#endif
constexpr size_t kWordBytes = sizeof(Word);

// Vectors of words in the compilers' generic vector extension: SSE2 on
// x86, NEON on ARM, plain registers where a target has neither. They go by
// reference only; passing or returning one by value would tie the code to
// one vector calling convention.
typedef Word Vector16 __attribute__((vector_size(16)));
typedef Word Vector32 __attribute__((vector_size(32)));
typedef Word Vector64 __attribute__((vector_size(64)));

template <typename T>
VH_INLINE void Load(T &v, const uint8_t *p) {
  std::memcpy(&v, p, sizeof v);
}

template <typename T>
VH_INLINE void Store(uint8_t *p, const T &v) {
  std::memcpy(p, &v, sizeof v);
}

// The byte b in every byte of a word.
constexpr Word Spread(unsigned b) { return static_cast<Word>(~Word(0) / 0xFFu * (b & 0xFFu)); }

// Byte j of the result is (p[j] << shift | p[j + 1] >> (8 - shift)) & 0xFF,
// for shift 1..7: the bytes of a run that starts at bit `shift` of p.
// hi has 0xFF << shift in every byte, lo its complement. Each byte lane is
// masked on its own, so the result is the same on little- and big-endian
// machines. Reads p[0 .. sizeof(T)].
template <typename T>
VH_INLINE void Shifted(T &out, const uint8_t *p, unsigned shift, Word hi, Word lo) {
  T next;
  Load(out, p);
  Load(next, p + 1);
  out = ((out << shift) & hi) | ((next >> (8 - shift)) & lo);
}

// d[j] = s[j] << shift | s[j + 1] >> (8 - shift) for j < n, n >= sizeof(V),
// shift 1..7; reads s[0..n]. Every step reads what it needs before it
// writes, and the last (possibly overlapping) block is read first of all,
// so a destination that lies before its source in one block (d <= s) is
// filled from the source as it was.
template <typename V>
VH_INLINE void ShiftCopyBlocks(uint8_t *d, const uint8_t *s, unsigned shift, size_t n) {
  constexpr size_t kBytes = sizeof(V);
  const Word hi = Spread(0xFFu << shift);
  const Word lo = static_cast<Word>(~hi);
  V last;
  Shifted(last, s + n - kBytes, shift, hi, lo);
  size_t j = 0;
  for (; n - j >= 4 * kBytes; j += 4 * kBytes) {
    V v0, v1, v2, v3;
    Shifted(v0, s + j, shift, hi, lo);
    Shifted(v1, s + j + kBytes, shift, hi, lo);
    Shifted(v2, s + j + 2 * kBytes, shift, hi, lo);
    Shifted(v3, s + j + 3 * kBytes, shift, hi, lo);
    Store(d + j, v0);
    Store(d + j + kBytes, v1);
    Store(d + j + 2 * kBytes, v2);
    Store(d + j + 3 * kBytes, v3);
  }
  for (; n - j >= kBytes; j += kBytes) {
    V v;
    Shifted(v, s + j, shift, hi, lo);
    Store(d + j, v);
  }
  Store(d + n - kBytes, last);
}

// The lower and the upper half of a vector's lanes, or-ed together.
template <typename Half, typename V, size_t... I>
VH_INLINE void FoldHalves(Half &out, const V &v, std::index_sequence<I...>) {
  out = __builtin_shufflevector(v, v, I...) | __builtin_shufflevector(v, v, (I + sizeof...(I))...);
}

// Whether any bit of v is set. Wide vectors fold their halves together
// first, so the lanes reach a scalar register through one 16-byte vector.
template <typename V>
VH_INLINE bool Any(const V &v) {
  constexpr size_t kLanes = sizeof(V) / kWordBytes;
  if constexpr (sizeof(V) == 64) {
    Vector32 half;
    FoldHalves(half, v, std::make_index_sequence<kLanes / 2>());
    return Any(half);
  } else if constexpr (sizeof(V) == 32) {
    Vector16 half;
    FoldHalves(half, v, std::make_index_sequence<kLanes / 2>());
    return Any(half);
  } else {
    Word lanes[kLanes];
    std::memcpy(lanes, &v, sizeof lanes);
    Word any = 0;
    for (Word lane : lanes) any |= lane;
    return any != 0;
  }
}

// Whether ShiftedFrom applies: it relies on little-endian lanes.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kOneLoad = true;
#else
constexpr bool kOneLoad = false;
#endif

// The lanes of x from the second on, then the first lane of next.
template <typename V, size_t... I>
VH_INLINE void NextLanes(V &out, const V &x, const V &next, std::index_sequence<I...>) {
  out = __builtin_shufflevector(x, next, (I + 1)...);
}

// As Shifted, for p[0..sizeof(V)) in x and the bytes after them in next:
// one load per vector instead of two overlapping ones, which halves the
// loads that cross a cache line; long compares, which read two streams
// and write none, gain from it. Within a lane, byte j + 1 lies 8 bits
// above byte j (little-endian), so the low bits of output byte j come from
// x >> (16 - shift); the lane's top byte takes them from the next lane's
// first byte.
template <typename V>
VH_INLINE void ShiftedFrom(V &out, const V &x, const V &next, unsigned shift, Word hi, Word lo) {
  constexpr unsigned kLaneBits = 8 * kWordBytes;
  V y;
  NextLanes(y, x, next, std::make_index_sequence<sizeof(V) / kWordBytes>());
  out = ((x << shift) & hi) | (((x >> (16 - shift)) | (y << (kLaneBits - 16 + shift))) & lo);
}

// Whether a's bytes from bit `shift` (1..7) equal b's over n bytes,
// n >= sizeof(V): reads a[0..n], b[0..n).
template <typename V>
VH_INLINE bool ShiftEqualBlocks(const uint8_t *a, unsigned shift, const uint8_t *b, size_t n) {
  constexpr size_t kBytes = sizeof(V);
  const Word hi = Spread(0xFFu << shift);
  const Word lo = static_cast<Word>(~hi);
  const size_t end = n - kBytes;  // where the last, possibly overlapping, block starts
  size_t j = 0;
  for (; end - j >= 4 * kBytes; j += 4 * kBytes) {
    V x0, x1, x2, x3, y0, y1, y2, y3;
    if constexpr (kOneLoad && sizeof(V) > kWordBytes) {
      // Here j + 5 * kBytes <= n, so a's next block may be read whole.
      V r0, r1, r2, r3, r4;
      Load(r0, a + j);
      Load(r1, a + j + kBytes);
      Load(r2, a + j + 2 * kBytes);
      Load(r3, a + j + 3 * kBytes);
      Load(r4, a + j + 4 * kBytes);
      ShiftedFrom(x0, r0, r1, shift, hi, lo);
      ShiftedFrom(x1, r1, r2, shift, hi, lo);
      ShiftedFrom(x2, r2, r3, shift, hi, lo);
      ShiftedFrom(x3, r3, r4, shift, hi, lo);
    } else {
      Shifted(x0, a + j, shift, hi, lo);
      Shifted(x1, a + j + kBytes, shift, hi, lo);
      Shifted(x2, a + j + 2 * kBytes, shift, hi, lo);
      Shifted(x3, a + j + 3 * kBytes, shift, hi, lo);
    }
    Load(y0, b + j);
    Load(y1, b + j + kBytes);
    Load(y2, b + j + 2 * kBytes);
    Load(y3, b + j + 3 * kBytes);
    V diff = ((x0 ^ y0) | (x1 ^ y1)) | ((x2 ^ y2) | (x3 ^ y3));
    if (Any(diff)) return false;
  }
  V x, y, diff;
  Shifted(x, a + end, shift, hi, lo);
  Load(y, b + end);
  diff = x ^ y;
  for (; j < end; j += kBytes) {
    Shifted(x, a + j, shift, hi, lo);
    Load(y, b + j);
    diff |= x ^ y;
  }
  return !Any(diff);
}

void ShiftCopyBlocks16(uint8_t *d, const uint8_t *s, unsigned shift, size_t n) {
  ShiftCopyBlocks<Vector16>(d, s, shift, n);
}
bool ShiftEqualBlocks16(const uint8_t *a, unsigned shift, const uint8_t *b, size_t n) {
  return ShiftEqualBlocks<Vector16>(a, shift, b, n);
}

// Wider kernels where the processor has them, chosen once when the library
// loads. (Only where the platform keeps the stack aligned for them: MinGW
// does not for 32-byte vectors.)
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define VH_WIDE_KERNELS 1
__attribute__((target("avx2"))) void ShiftCopyBlocks32(uint8_t *d, const uint8_t *s, unsigned shift,
                                                       size_t n) {
  ShiftCopyBlocks<Vector32>(d, s, shift, n);
}
__attribute__((target("avx2"))) bool ShiftEqualBlocks32(const uint8_t *a, unsigned shift,
                                                        const uint8_t *b, size_t n) {
  return ShiftEqualBlocks<Vector32>(a, shift, b, n);
}
__attribute__((target("avx512f,avx512bw"))) void ShiftCopyBlocks64(uint8_t *d, const uint8_t *s,
                                                                   unsigned shift, size_t n) {
  ShiftCopyBlocks<Vector64>(d, s, shift, n);
}
__attribute__((target("avx512f,avx512bw"))) bool ShiftEqualBlocks64(const uint8_t *a,
                                                                    unsigned shift,
                                                                    const uint8_t *b, size_t n) {
  return ShiftEqualBlocks<Vector64>(a, shift, b, n);
}
#endif

struct Kernels {
  void (*shiftCopy)(uint8_t *, const uint8_t *, unsigned, size_t);
  bool (*shiftEqual)(const uint8_t *, unsigned, const uint8_t *, size_t);
  size_t block;  // their vector width, and the least n they take
};

// The widest kernels this processor runs, up to `limit` bytes.
Kernels ChooseKernels(size_t limit) {
#if VH_WIDE_KERNELS
  __builtin_cpu_init();
  if (limit >= 64 && __builtin_cpu_supports("avx512bw")) {
    return {ShiftCopyBlocks64, ShiftEqualBlocks64, 64};
  }
  if (limit >= 32 && __builtin_cpu_supports("avx2")) {
    return {ShiftCopyBlocks32, ShiftEqualBlocks32, 32};
  }
#endif
  (void)limit;
  return {ShiftCopyBlocks16, ShiftEqualBlocks16, 16};
}

Kernels gKernels = ChooseKernels(64);

inline uint64_t LoadBigEndian64(const uint8_t *p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#elif !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
#error "unknown byte order"
#endif
  return v;
}

// v with its bytes in memory order most significant first.
inline uint64_t ToBigEndian64(uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

inline void StoreBigEndian64(uint8_t *p, uint64_t v) {
  v = ToBigEndian64(v);
  std::memcpy(p, &v, sizeof v);
}

// The top n bits of a 64-bit value, n in 1..64.
inline uint64_t TopMask(unsigned n) { return n >= 64 ? ~uint64_t(0) : ~(~uint64_t(0) >> n); }

// n bits (1..64) starting at bit b (0..7) of p, in the top n bits of the
// result, the rest zero. Reads exactly the bytes those bits lie in.
inline uint64_t ReadBits(const uint8_t *p, unsigned b, unsigned n) {
  unsigned bytes = (b + n + 7) >> 3;  // 1..9
  uint64_t v;
  if (bytes >= 8) {
    v = LoadBigEndian64(p) << b;
    if (bytes == 9) v |= static_cast<uint64_t>(p[8] >> (8 - b));
  } else {
    v = 0;
    for (unsigned i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (56 - 8 * i);
    v <<= b;
  }
  return v & TopMask(n);
}

// Writes the top n bits (1..64) of v to the n bits starting at bit b (0..7)
// of p. Touches exactly the bytes those bits lie in; the other bits of a
// partial byte keep their values.
inline void WriteBits(uint8_t *p, unsigned b, unsigned n, uint64_t v) {
  uint64_t m = TopMask(n);
  v &= m;
  unsigned bytes = (b + n + 7) >> 3;  // 1..9
  uint64_t hv = v >> b;
  uint64_t hm = m >> b;
  if (bytes >= 8) {
    StoreBigEndian64(p, (LoadBigEndian64(p) & ~hm) | hv);
    if (bytes == 9) {
      auto mask = static_cast<uint8_t>(m << (8 - b));
      auto value = static_cast<uint8_t>(v << (8 - b));
      p[8] = static_cast<uint8_t>((p[8] & ~mask) | value);
    }
    return;
  }
  for (unsigned i = 0; i < bytes; ++i) {
    unsigned shift = 56 - 8 * i;
    auto mask = static_cast<uint8_t>(hm >> shift);
    auto value = static_cast<uint8_t>(hv >> shift);
    p[i] = static_cast<uint8_t>((p[i] & ~mask) | value);
  }
}

// Moves a run position forward by n bits.
inline void Advance(const uint8_t *&p, unsigned &b, uint64_t n) {
  uint64_t bit = b + n;
  p += static_cast<size_t>(bit >> 3);
  b = static_cast<unsigned>(bit & 7);
}

// d[j] = s[j] << shift | s[j + 1] >> (8 - shift) for j < n (shift 1..7);
// reads s[0..n]. A destination before its source in one block (d <= s) is
// filled from the source as it was.
void ShiftCopyBytes(uint8_t *d, const uint8_t *s, unsigned shift, size_t n) {
  if (n >= gKernels.block) {
    gKernels.shiftCopy(d, s, shift, n);
  } else if (n >= 16) {
    ShiftCopyBlocks<Vector16>(d, s, shift, n);
  } else if (n >= kWordBytes) {
    ShiftCopyBlocks<Word>(d, s, shift, n);
  } else {
    for (size_t j = 0; j < n; ++j)
      d[j] = static_cast<uint8_t>(s[j] << shift | s[j + 1] >> (8 - shift));
  }
}

// Whether a's bytes from bit `shift` (1..7) equal b's over n bytes: reads
// a[0..n], b[0..n).
bool ShiftEqualBytes(const uint8_t *a, unsigned shift, const uint8_t *b, size_t n) {
  if (n >= gKernels.block) return gKernels.shiftEqual(a, shift, b, n);
  if (n >= 16) return ShiftEqualBlocks<Vector16>(a, shift, b, n);
  if (n >= kWordBytes) return ShiftEqualBlocks<Word>(a, shift, b, n);
  for (size_t j = 0; j < n; ++j) {
    if (static_cast<uint8_t>(a[j] << shift | a[j + 1] >> (8 - shift)) != b[j]) return false;
  }
  return true;
}

// Up to a byte: n bits (1..8) from bit b (0..7) of p, in the top n bits of
// the result. Reads p[1] only when the bits reach into it.
VH_INLINE unsigned ReadByteBits(const uint8_t *p, unsigned b, unsigned n) {
  unsigned v = static_cast<unsigned>(p[0]) << 8;
  if (b + n > 8) v |= p[1];
  return ((v << b) >> 8) & (0xFF00u >> n) & 0xFFu;
}

// Writes the top n bits of x to bits b .. b + n - 1 (b + n <= 8) of p[0].
VH_INLINE void WriteByteBits(uint8_t *p, unsigned b, unsigned n, unsigned x) {
  unsigned mask = ((0xFF00u >> n) & 0xFFu) >> b;
  p[0] = static_cast<uint8_t>((p[0] & ~mask) | ((x >> b) & mask));
}

// Calls get(v, offset) for blocks of sizeof(V) bytes that cover [0, n),
// n in [sizeof(V), 8 * sizeof(V)], the last ones overlapping where n isn't
// a multiple; then stores each block at d + offset. Every get comes before
// the first store.
template <typename V, typename Get>
VH_INLINE void PutBlocks(uint8_t *d, size_t n, Get get) {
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
// as in PutBlocks.
template <typename V, typename Diff>
VH_INLINE bool NoDiffBlocks(size_t n, Diff diff) {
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
    PutBlocks<V>(d, n, [s](V &v, size_t at) { Load(v, s + at); });
  });
}

// memcmp(a, b, n) == 0 for 7 <= n <= 128.
VH_INLINE bool EqualSmall(const uint8_t *a, const uint8_t *b, size_t n) {
  if (n < 8) return std::memcmp(a, b, n) == 0;
  return ByWidth(n, [=](auto type) {
    using V = typename decltype(type)::type;
    return NoDiffBlocks<V>(n, [=](V &x, size_t at) {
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
    std::memmove(d, s, n);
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
  if (n > 64) return std::memcmp(a, b, n) == 0;
  if (n >= 8) return EqualSmall(a, b, n);
  unsigned diff = 0;
  for (size_t j = 0; j < n; ++j) diff |= static_cast<unsigned>(a[j] ^ b[j]);
  return diff == 0;
}

// Copies count (>= 1) bits from (s, sb) to (d, db), chunk by chunk from the
// front: right for runs whose bits don't overlap and for a destination that
// starts before its source.
void CopyForward(const uint8_t *s, unsigned sb, uint8_t *d, unsigned db, uint64_t count) {
  if (count <= 64) {
    WriteBits(d, db, static_cast<unsigned>(count), ReadBits(s, sb, static_cast<unsigned>(count)));
    return;
  }
  if (sb == db) {
    // Same position in the byte: move every byte the run touches; a partial
    // first or last byte is merged from values read before the move, and
    // whole edge bytes are not read at all, so that no load waits on the
    // stores of the move or of an earlier call.
    size_t last = static_cast<size_t>((db + count - 1) >> 3);
    if (((db | count) & 7) == 0) {
      MoveBytes(d, s, last + 1);
      return;
    }
    unsigned firstMask = 0xFFu >> db;
    unsigned lastMask = (0xFF00u >> (((db + count - 1) & 7) + 1)) & 0xFFu;
    unsigned first = (d[0] & ~firstMask) | (s[0] & firstMask);
    unsigned end = (d[last] & ~lastMask) | (s[last] & lastMask);
    MoveBytes(d, s, last + 1);
    d[0] = static_cast<uint8_t>(first);
    d[last] = static_cast<uint8_t>(end);
    return;
  }
  if (db != 0) {
    unsigned n = 8 - db;
    WriteByteBits(d, db, n, ReadByteBits(s, sb, n));
    Advance(s, sb, n);
    ++d;
    count -= n;
  }
  auto bytes = static_cast<size_t>(count >> 3);
  auto rest = static_cast<unsigned>(count & 7);
  if (sb == 0) {
    MoveBytes(d, s, bytes);
  } else {
    ShiftCopyBytes(d, s, sb, bytes);
  }
  if (rest != 0) WriteByteBits(d + bytes, 0, rest, ReadByteBits(s + bytes, sb, rest));
}

// For patterns of g = 1..64 bits: 64 % g, (64 - b) % g for b = 0..7, and
// the multiplier that puts a g-bit value at every multiple of g bits that
// fits in 64, so the repeats divide by nothing and replicate a pattern in
// one multiplication.
struct RepeatSteps {
  uint8_t step[65];
  uint8_t first[65][8];
  uint64_t spread[65];
  // Whole bytes repeat every g / gcd(g, 8) bytes; `stride` is the largest
  // multiple of that up to 16, or 0 when the byte period exceeds 16.
  uint8_t stride[65];
  // ceil(2^16 / g): x / g == (x * reciprocal[g]) >> 16 for x < 1024.
  uint32_t reciprocal[65];
  constexpr RepeatSteps() : step(), first(), spread(), stride(), reciprocal() {
    for (unsigned g = 1; g <= 64; ++g) {
      step[g] = static_cast<uint8_t>(64 % g);
      for (unsigned b = 0; b < 8; ++b) first[g][b] = static_cast<uint8_t>((64 - b) % g);
      for (unsigned at = 0; at + g <= 64; at += g) spread[g] |= uint64_t(1) << at;
      const unsigned period = g / (g % 2 ? 1 : g % 4 ? 2 : g % 8 ? 4 : 8);
      stride[g] = static_cast<uint8_t>(period <= 16 ? 16 / period * period : 0);
      reciprocal[g] = (65536 + g - 1) / g;
    }
  }
};
constexpr RepeatSteps kRepeatSteps;

// The g (1..64) bits at the top of v, the rest zero, repeated through all
// 64 bits: bit i from the top becomes bit i % g. The copies at multiples
// of g that fit end `step` = 64 % g bits from the bottom, where the first
// `step` pattern bits follow.
inline uint64_t Periodic(uint64_t v, unsigned g) {
  const uint64_t x = v >> (64 - g);
  const unsigned step = kRepeatSteps.step[g];
  return (x * kRepeatSteps.spread[g]) << step | (x >> 1) >> (g - 1 - step);
}

// The 64 pattern bits that follow `word` in a run repeating a pattern of g
// bits, step = 64 % g. They start step bits further into the pattern, and
// as 64 - step is a whole number of periods (and 2 step < 64), they are
// `word` shifted up by step, the last step bits repeating the ones that
// follow the shift.
inline uint64_t NextWord(uint64_t word, unsigned step) {
  const uint64_t up = word << step;
  return up | (up >> 1) >> (63 - step);
}

// The opening 128 bits of a pattern that repeats every `period` bits
// (1..64), hi first, from the period's bits top-aligned in v.
struct Pattern {
  uint64_t hi;
  uint64_t lo;

  Pattern(uint64_t v, unsigned period) : hi(Periodic(v, period)) {
    // Bit 64 + i is bit (64 + i) mod period: past 64 - x, one period back.
    unsigned x = 64 % period;
    lo = x == 0 ? hi : hi << x | ((hi >> (period - x)) & ((uint64_t(1) << x) - 1));
  }

  // The 64 pattern bits from `phase` (0 .. period - 1) on.
  uint64_t At(unsigned phase) const { return phase == 0 ? hi : hi << phase | lo >> (64 - phase); }
};

// Greatest common divisor of g and 8.
inline unsigned GcdWith8(uint64_t g) {
  return (g & 1) != 0 ? 1u : (g & 2) != 0 ? 2u : (g & 4) != 0 ? 4u : 8u;
}

// The destination starts g bits into the source run, 0 < g <= 64, g < count:
// the run becomes the first g source bits repeated. They are read first;
// then the opening bytes are written from a register and the written span
// doubles, byte-aligned, until it holds every whole byte of the run.
void RepeatShort(const uint8_t *s, unsigned sb, uint8_t *d, unsigned db, unsigned g,
                 uint64_t count) {
  const Pattern pattern(ReadBits(s, sb, g), g);
  if (count <= 64) {
    WriteBits(d, db, static_cast<unsigned>(count), pattern.At(0));
    return;
  }
  uint64_t done = 0;  // bits written so far
  if (db != 0) {
    done = 8 - db;
    WriteByteBits(d, db, static_cast<unsigned>(done), static_cast<unsigned>(pattern.At(0) >> 56));
    ++d;
  }
  auto bytes = static_cast<size_t>((count - done) >> 3);
  auto rest = static_cast<unsigned>((count - done) & 7);
  // Whole bytes repeat every g / gcd(g, 8) bytes.
  const unsigned period = g / GcdWith8(g);
  // Written from the register: all of it when short, else a whole number
  // of periods to double from.
  size_t opening = (256u + period - 1) / period * period;
  if (opening > bytes) opening = bytes;
  const unsigned step = 64u % g;
  auto phase = static_cast<unsigned>(done) % g;
  size_t j = 0;
  for (; opening - j >= 8; j += 8) {
    StoreBigEndian64(d + j, pattern.At(phase));
    phase += step;
    if (phase >= g) phase -= g;
  }
  if (j < opening) {
    uint64_t v = pattern.At(phase);
    for (size_t k = j; k < opening; ++k, v <<= 8) d[k] = static_cast<uint8_t>(v >> 56);
  }
  for (size_t filled = opening; filled < bytes;) {
    size_t n = filled < bytes - filled ? filled : bytes - filled;
    std::memcpy(d + filled, d, n);
    filled += n;
  }
  if (rest != 0) {
    // The phase at byte `bytes`, from the one at byte j.
    auto tailPhase = static_cast<unsigned>((phase + 8 * static_cast<uint64_t>(bytes - j)) % g);
    WriteByteBits(d + bytes, 0, rest, static_cast<unsigned>(pattern.At(tailPhase) >> 56));
  }
}

// Runs of 65 to kLeanBits bits repeating a pattern of up to 64 bits: there
// the fixed cost of a call dominates, so they go a word at a time from a
// register with no division and no second pass.
constexpr unsigned kLeanBits = 1016;

// The bits of a run's first and last byte that lie in it; last is the
// index of the last byte. count >= 1.
struct Edges {
  size_t last;
  unsigned firstMask;
  unsigned lastMask;
  Edges(unsigned b, unsigned count) {
    unsigned lastBit = b + count - 1;
    last = lastBit >> 3;
    firstMask = 0xFFu >> b;
    lastMask = (0xFF00u >> ((lastBit & 7) + 1)) & 0xFFu;
  }
};

// d[j] = s[j] << shift | s[j + 1] >> (8 - shift) for j < n, shift 1..7,
// 7 <= n <= 127; reads s[0..n], all before the first store.
VH_INLINE void ShiftSmall(uint8_t *d, const uint8_t *s, unsigned shift, size_t n) {
  if (n < kWordBytes) {
    uint8_t bytes[kWordBytes];
    for (size_t j = 0; j < n; ++j)
      bytes[j] = static_cast<uint8_t>(s[j] << shift | s[j + 1] >> (8 - shift));
    for (size_t j = 0; j < n; ++j) d[j] = bytes[j];
    return;
  }
  const Word hi = Spread(0xFFu << shift);
  const Word lo = static_cast<Word>(~hi);
  ByWidth(n, [=](auto type) {
    using V = typename decltype(type)::type;
    PutBlocks<V>(d, n, [=](V &v, size_t at) { Shifted(v, s + at, shift, hi, lo); });
  });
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
  const Word hi = Spread(0xFFu << shift);
  const Word lo = static_cast<Word>(~hi);
  return ByWidth(n, [=](auto type) {
    using V = typename decltype(type)::type;
    return NoDiffBlocks<V>(n, [=](V &x, size_t at) {
      V y;
      Shifted(x, a + at, shift, hi, lo);
      Load(y, b + at);
      x ^= y;
    });
  });
}

// The destination starts g (1..64) bits into the source run, g < n <=
// kLeanBits: the first g source bits repeated, stored from a register
// pattern, 64-bit words or 16-byte vectors at a time.
VH_NOINLINE void LeanRepeat(const uint8_t *s, unsigned sb, uint8_t *d, unsigned db, unsigned g,
                            unsigned n) {
  const uint64_t hi = Periodic(ReadBits(s, sb, g), g);
  // lo: pattern bits 64..127, which continue from bit 64 % g.
  const unsigned step = kRepeatSteps.step[g];
  const uint64_t lo =
      step == 0 ? hi : hi << step | ((hi >> (g - step)) & ((uint64_t(1) << step) - 1));
  const Edges e(db, n);
  const size_t bytes = e.last + 1;  // 9..128
  const size_t words = bytes >> 3;
  const uint8_t end = d[e.last];
  // Word 0 starts db bits before the run: its first byte keeps those bits.
  uint64_t word = hi >> db;
  StoreBigEndian64(d, word | static_cast<uint64_t>(d[0] & ~e.firstMask) << 56);
  // Word 1 starts at run bit 64 - db, pattern phase (64 - db) % g; each
  // word after it is NextWord of the one before.
  const unsigned phase = kRepeatSteps.first[g][db];
  uint64_t next = hi << phase | (lo >> 1) >> (63 - phase);
  const unsigned stride = kRepeatSteps.stride[g];
  const uint64_t keep = ~e.lastMask & 0xFFu;
  if (step == 0) {
    // g divides 64: every word is the same.
    for (size_t i = 1; i < words; ++i) StoreBigEndian64(d + 8 * i, next);
    if (words > 1) word = next;
  } else if (stride != 0 && bytes >= 24) {
    // From byte 8 on the bytes repeat every stride bytes: words 1 and 2 go
    // out as one 16-byte vector every stride bytes, and the last 16 bytes
    // (which those stores may leave short of the end) from the pattern at
    // their own phase, 8 * (bytes - 24) bits on from word 1's.
    const uint64_t pair[2] = {ToBigEndian64(next), ToBigEndian64(NextWord(next, step))};
    Vector16 v;
    Load(v, reinterpret_cast<const uint8_t *>(pair));
    for (size_t at = 8; at + 16 <= bytes; at += stride) Store(d + at, v);
    const auto bits = static_cast<uint32_t>(phase + 8 * (bytes - 24));
    const auto tail = static_cast<unsigned>(bits - ((bits * kRepeatSteps.reciprocal[g]) >> 16) * g);
    const uint64_t first = hi << tail | (lo >> 1) >> (63 - tail);
    const uint64_t second = NextWord(first, step);
    StoreBigEndian64(d + bytes - 16, first);
    StoreBigEndian64(d + bytes - 8, (second & ~keep) | (end & keep));
    return;
  } else {
    for (size_t i = 1; i < words; ++i) {
      StoreBigEndian64(d + 8 * i, next);
      word = next;
      next = NextWord(next, step);
    }
  }
  // The last 8 bytes, ending at the run's last byte: `word` (word
  // `words - 1`) followed by the start of `next` (word `words`).
  const unsigned into = 8 * static_cast<unsigned>(bytes & 7);
  uint64_t last = (bytes & 7) == 0 ? word : word << into | next >> (64 - into);
  last = (last & ~keep) | (end & keep);
  StoreBigEndian64(d + bytes - 8, last);
}

// The destination starts g bits into the source run, 0 < g < count.
VH_NOINLINE void Repeat(const uint8_t *s, unsigned sb, uint8_t *d, unsigned db, uint64_t g,
                        uint64_t count) {
  if (g <= 64) {
    if (count > 64 && count <= kLeanBits) {
      LeanRepeat(s, sb, d, db, static_cast<unsigned>(g), static_cast<unsigned>(count));
    } else {
      RepeatShort(s, sb, d, db, static_cast<unsigned>(g), count);
    }
    return;
  }
  // The first g bits lie ahead of the destination: a plain copy. After it
  // the destination's first `filled` bits are a whole number of periods, so
  // copying them on (never onto themselves) continues the pattern.
  CopyForward(s, sb, d, db, g);
  for (uint64_t filled = g; filled < count;) {
    uint64_t n = filled < count - filled ? filled : count - filled;
    uint64_t toBit = db + filled;
    CopyForward(d, db, d + static_cast<size_t>(toBit >> 3), static_cast<unsigned>(toBit & 7), n);
    filled += n;
  }
}

// A run of n bits from bit sb of s, laid on bits that start at bit db of
// a destination with the edges e (sb != db). The destination's bytes
// between its edges are q[j - 1] << k | q[j] >> (8 - k), q being s + 1
// when the source starts further into its byte, else s; `first` and
// `last` are what its first and last byte take, valid under their masks.
struct ShiftedRun {
  unsigned k;
  const uint8_t *q;
  unsigned first;
  unsigned last;

  VH_INLINE ShiftedRun(const uint8_t *s, unsigned sb, unsigned db, unsigned n, const Edges &e)
      : k((sb - db) & 7), q(sb > db ? s + 1 : s) {
    // Byte 0 takes the low bits of s[0] too when q is s + 1. The last
    // byte's low k bits would be q[last] >> (8 - k): the source's last byte
    // is q[last] when the run reaches into it, and otherwise q[last - 1],
    // whose bits then land outside the mask.
    first = q[0] >> (8 - k);
    if (sb > db) first |= static_cast<unsigned>(s[0]) << k;
    const size_t sourceLast = (sb + n - 1) >> 3;
    last = static_cast<unsigned>(q[e.last - 1]) << k | s[sourceLast] >> (8 - k);
  }
};

// Copies n (65..kLeanBits) bits at the same in-byte position b, runs
// apart or in one block with the destination first or wholly after the
// source: every byte the run touches is moved (all read before any is
// written), and the first and last byte merged. (Runs of whole bytes are
// moved by CopyRun itself, without reading the edges.)
VH_INLINE void LeanMove(const uint8_t *s, uint8_t *d, unsigned b, unsigned n) {
  const Edges e(b, n);
  // The edge bytes are merged from values read before the move of the
  // bytes between them, so no load waits on the move's own stores.
  const unsigned first = (d[0] & ~e.firstMask) | (s[0] & e.firstMask);
  const unsigned end = (d[e.last] & ~e.lastMask) | (s[e.last] & e.lastMask);
  if (e.last > 8) {
    MoveSmall(d + 1, s + 1, e.last - 1);
  } else {
    MoveSmall(d, s, e.last + 1);
  }
  d[0] = static_cast<uint8_t>(first);
  d[e.last] = static_cast<uint8_t>(end);
}

// Copies n (65..kLeanBits) bits at different in-byte positions, runs as
// for LeanMove: reads all it needs, then writes. The destination's first
// and last byte are merged; the bytes between are the source shifted by
// sb - db bits. Out of line, so that its registers cost the moves above
// no stack frame.
VH_NOINLINE void LeanShift(const uint8_t *s, unsigned sb, uint8_t *d, unsigned db, unsigned n) {
  const Edges e(db, n);
  const ShiftedRun run(s, sb, db, n, e);
  ShiftSmall(d + 1, run.q, run.k, e.last - 1);
  d[0] = static_cast<uint8_t>((d[0] & ~e.firstMask) | (run.first & e.firstMask));
  d[e.last] = static_cast<uint8_t>((d[e.last] & ~e.lastMask) | (run.last & e.lastMask));
}

// Whether n (65..kLeanBits) bits from bit ab of a equal those from bit bb
// of b, ab != bb: b's edge bytes under their masks, the bytes between
// whole. (Equal positions compare bytes as they are, which is no slower.)
VH_NOINLINE bool LeanCompare(const uint8_t *a, unsigned ab, const uint8_t *b, unsigned bb,
                             unsigned n) {
  const Edges e(bb, n);
  const ShiftedRun run(a, ab, bb, n, e);
  unsigned edges = ((run.first ^ b[0]) & e.firstMask) | ((run.last ^ b[e.last]) & e.lastMask);
  return edges == 0 && ShiftEqualSmall(run.q, run.k, b + 1, e.last - 1);
}

// Whether n (65..kLeanBits) bits from bit p of a equal those from bit p of
// b: the bytes between the edges whole, the edges under their masks.
VH_INLINE bool LeanEqual(const uint8_t *a, const uint8_t *b, unsigned p, unsigned n) {
  const Edges e(p, n);
  unsigned edges = ((a[0] ^ b[0]) & e.firstMask) | ((a[e.last] ^ b[e.last]) & e.lastMask);
  return edges == 0 && EqualSmall(a + 1, b + 1, e.last - 1);
}

// Whether a run takes the lean paths: 65..kLeanBits bits, both positions
// from 0 to 2^61 (so no bit index nears overflow).
VH_INLINE bool IsLean(int64_t bitA, int64_t bitB, int64_t count) {
  return static_cast<uint64_t>(count) - 65u <= kLeanBits - 65u &&
         (static_cast<uint64_t>(bitA | bitB) >> 61) == 0;
}

// True when a run needs the walk: it touches a negative bit position, its
// last bit index would overflow, or it is too long to address here.
// count > 0.
inline bool NeedsWalk(int64_t bitA, int64_t bitB, int64_t count) {
  const auto limit = static_cast<uint64_t>(INT64_MAX - count);  // negatives land above it
  return static_cast<uint64_t>(bitA) > limit || static_cast<uint64_t>(bitB) > limit ||
         (static_cast<uint64_t>(count) >> 3) > (SIZE_MAX >> 1);
}

// The byte that holds the last bit of a run starting at bit b of p.
inline uintptr_t LastByte(const uint8_t *p, unsigned b, uint64_t count) {
  return reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>((b + count - 1) >> 3);
}

// Copies n (65..kLeanBits) bits from bit sb of s to bit db of d, any two
// runs. Out of line, so that whole-byte moves set up no stack frame.
VH_NOINLINE void LeanCopy(const uint8_t *s, unsigned sb, uint8_t *d, unsigned db, unsigned n) {
  auto sFirst = reinterpret_cast<uintptr_t>(s);
  auto dFirst = reinterpret_cast<uintptr_t>(d);
  if (sFirst <= LastByte(d, db, n) && dFirst <= LastByte(s, sb, n)) {
    // The runs share bytes: g = 0 leaves memory as it is, 0 < g < count
    // repeats; the destination first or wholly after the source is a
    // copy, which the lean paths make by reading before they write.
    int64_t g = static_cast<int64_t>(static_cast<intptr_t>(dFirst - sFirst)) * 8 +
                static_cast<int64_t>(db) - static_cast<int64_t>(sb);
    if (g == 0) return;
    if (g > 0 && g < n) {
      if (g <= 64) {
        LeanRepeat(s, sb, d, db, static_cast<unsigned>(g), n);
      } else {
        Repeat(s, sb, d, db, static_cast<uint64_t>(g), n);
      }
      return;
    }
  }
  if (sb == db) {
    LeanMove(s, d, db, n);
  } else {
    LeanShift(s, sb, d, db, n);
  }
}

// Every run that isn't lean; kept out of CopyRun so that the lean paths
// set up no frame for it.
VH_NOINLINE void CopyRunOther(uint8_t *srcBase, int64_t srcBit, uint8_t *dstBase, int64_t dstBit,
                              int64_t count) {
  if (count <= 0) return;
  if (NeedsWalk(srcBit, dstBit, count)) {
    CopyRunWalk(srcBase, srcBit, dstBase, dstBit, count);
    return;
  }
  const uint8_t *s = Offset(srcBase, srcBit >> 3);
  auto sb = static_cast<unsigned>(srcBit & 7);
  uint8_t *d = Offset(dstBase, dstBit >> 3);
  auto db = static_cast<unsigned>(dstBit & 7);
  auto n = static_cast<uint64_t>(count);

  auto sFirst = reinterpret_cast<uintptr_t>(s);
  auto dFirst = reinterpret_cast<uintptr_t>(d);
  if (n <= 8 && dFirst - sFirst + 1 > 2) {
    // At most a byte, two bytes or more apart: read, then write one or two
    // bytes.
    auto k = static_cast<unsigned>(n);
    unsigned x = ReadByteBits(s, sb, k);
    if (db + k <= 8) {
      WriteByteBits(d, db, k, x);
    } else {
      WriteByteBits(d, db, 8 - db, x);
      WriteByteBits(d + 1, 0, k - (8 - db), x << (8 - db));
    }
    return;
  }
  if (sFirst <= LastByte(d, db, n) && dFirst <= LastByte(s, sb, n)) {
    // The runs share bytes: the same block. g is the distance in bits from
    // the source's first bit to the destination's.
    auto byteDistance = static_cast<intptr_t>(dFirst - sFirst);
    int64_t g = static_cast<int64_t>(byteDistance) * 8 + static_cast<int64_t>(db) -
                static_cast<int64_t>(sb);
    if (g == 0) return;
    if (g > 0 && g < count) {
      Repeat(s, sb, d, db, static_cast<uint64_t>(g), n);
      return;
    }
  }
  CopyForward(s, sb, d, db, n);
}

// Every compare that isn't lean, out of CompareRuns for the same reason as
// CopyRunOther.
VH_NOINLINE bool CompareRunsOther(uint8_t *baseA, int64_t bitA, uint8_t *baseB, int64_t bitB,
                                  int64_t count) {
  if (count <= 0) return true;
  if (NeedsWalk(bitA, bitB, count)) return CompareRunsWalk(baseA, bitA, baseB, bitB, count);
  const uint8_t *a = Offset(baseA, bitA >> 3);
  auto ab = static_cast<unsigned>(bitA & 7);
  const uint8_t *b = Offset(baseB, bitB >> 3);
  auto bb = static_cast<unsigned>(bitB & 7);
  auto n = static_cast<uint64_t>(count);

  if (n <= 64) {
    auto k = static_cast<unsigned>(n);
    return ReadBits(a, ab, k) == ReadBits(b, bb, k);
  }
  // Bring b to a byte boundary; a then starts at bit ab of its byte.
  if (bb != 0) {
    unsigned head = 8 - bb;
    if (ReadByteBits(a, ab, head) != ReadByteBits(b, bb, head)) return false;
    Advance(a, ab, head);
    ++b;
    n -= head;
  }
  auto bytes = static_cast<size_t>(n >> 3);
  auto rest = static_cast<unsigned>(n & 7);
  if (ab == 0) {
    if (!EqualBytes(a, b, bytes)) return false;
  } else if (!ShiftEqualBytes(a, ab, b, bytes)) {
    return false;
  }
  return rest == 0 || ReadByteBits(a + bytes, ab, rest) == ReadByteBits(b + bytes, 0, rest);
}

}  // namespace

int LimitVectorWidth(int bytes) {
  gKernels = ChooseKernels(bytes < 0 ? 0 : static_cast<size_t>(bytes));
  return static_cast<int>(gKernels.block);
}

void CopyRun(uint8_t *srcBase, int64_t srcBit, uint8_t *dstBase, int64_t dstBit, int64_t count) {
  if (!IsLean(srcBit, dstBit, count)) {
    if (count == 1 && (srcBit | dstBit) >= 0) {
      // One bit: the source byte shifted to put it on top, moved into place.
      unsigned dp = static_cast<unsigned>(dstBit & 7);
      unsigned bit = (static_cast<unsigned>(*Offset(srcBase, srcBit >> 3)) << (srcBit & 7)) & 0x80u;
      uint8_t *target = Offset(dstBase, dstBit >> 3);
      *target = static_cast<uint8_t>((*target & ~(0x80u >> dp)) | (bit >> dp));
      return;
    }
    CopyRunOther(srcBase, srcBit, dstBase, dstBit, count);
    return;
  }
  if (((srcBit | dstBit | count) & 7) == 0) {
    // Whole bytes, the commonest run: a move, unless the destination
    // starts at or inside the source (left to LeanCopy).
    const uint8_t *from = Offset(srcBase, srcBit >> 3);
    uint8_t *to = Offset(dstBase, dstBit >> 3);
    const auto bytes = static_cast<size_t>(count) >> 3;
    const uintptr_t ahead = reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from);
    if (ahead >= bytes) {
      MoveSmall(to, from, bytes);
      return;
    }
  }
  LeanCopy(Offset(srcBase, srcBit >> 3), static_cast<unsigned>(srcBit & 7),
           Offset(dstBase, dstBit >> 3), static_cast<unsigned>(dstBit & 7),
           static_cast<unsigned>(count));
}

bool CompareRuns(uint8_t *baseA, int64_t bitA, uint8_t *baseB, int64_t bitB, int64_t count) {
  if (!IsLean(bitA, bitB, count)) {
    if (count == 1 && (bitA | bitB) >= 0) {
      unsigned a = static_cast<unsigned>(*Offset(baseA, bitA >> 3)) << (bitA & 7);
      unsigned b = static_cast<unsigned>(*Offset(baseB, bitB >> 3)) << (bitB & 7);
      return ((a ^ b) & 0x80u) == 0;
    }
    if (static_cast<uint64_t>(count) - 2 < 7 && (static_cast<uint64_t>(bitA | bitB) >> 61) == 0) {
      // Up to a byte: one or two bytes from each side.
      auto k = static_cast<unsigned>(count);
      return ReadByteBits(Offset(baseA, bitA >> 3), static_cast<unsigned>(bitA & 7), k) ==
             ReadByteBits(Offset(baseB, bitB >> 3), static_cast<unsigned>(bitB & 7), k);
    }
    return CompareRunsOther(baseA, bitA, baseB, bitB, count);
  }
  if (((bitA | bitB | count) & 7) == 0) {
    return EqualSmall(Offset(baseA, bitA >> 3), Offset(baseB, bitB >> 3),
                      static_cast<size_t>(count) >> 3);
  }
  const uint8_t *a = Offset(baseA, bitA >> 3);
  auto ab = static_cast<unsigned>(bitA & 7);
  const uint8_t *b = Offset(baseB, bitB >> 3);
  auto bb = static_cast<unsigned>(bitB & 7);
  auto n = static_cast<unsigned>(count);
  return ab == bb ? LeanEqual(a, b, ab, n) : LeanCompare(a, ab, b, bb, n);
}

}  // namespace bits
