// The vector kernels: shifted copies and compares of long byte runs, one
// loop per vector width (16 bytes everywhere; 32 and 64 bytes, AVX2 and
// AVX-512, on x86-64, and there compares that read no load across a cache
// line with SSSE3, AVX2 and AVX-512 VBMI, chosen once when the library
// loads), and the
// ...Bytes entries that pick a kernel, a word loop or single bytes by
// length. Terms and suffixes as in kernels.h.
#include "kernels.h"

#include "bit_runs.h"

// Wider kernels where the processor has them, chosen once when the library
// loads, on every x86-64 system. The processor and the system are asked
// directly (cpuid, xgetbv), which needs no run-time library (macOS's
// libraries link no compiler-rt, Windows' no libgcc). Windows keeps the
// stack only 16-byte aligned: MinGW-w64's GCC moves wider vectors to and
// from it with unaligned instructions, and the DLL check refuses a DLL
// with an aligned one.
#if defined(__GNUC__) && defined(__x86_64__)
#define VH_WIDE_KERNELS 1
#include <immintrin.h>
#endif

namespace bits::engine {
namespace {

// d[j] = s[j] << shift | s[j + 1] >> (8 - shift) for j < n, n >= sizeof(V),
// shift 1..7; reads s[0..n]. The loop stores at destination addresses
// aligned to the vector width, so that no store straddles two cache lines;
// the first block, unaligned, covers the bytes before them. Every step
// reads what it needs before it writes, and the first and the last
// (possibly overlapping) blocks are read first of all and stored last, so
// a destination that lies before its source in one block (d <= s) is
// filled from the source as it was.
template <typename V>
VH_INLINE void ShiftCopyBlocks(uint8_t *d, const uint8_t *s, unsigned shift, size_t n) {
  constexpr size_t kBytes = sizeof(V);
  const ShiftMasks m(shift);
  V first, last;
  Shifted(first, s, shift, m);
  Shifted(last, s + n - kBytes, shift, m);
  size_t j = (0 - reinterpret_cast<uintptr_t>(d)) & (kBytes - 1);  // < kBytes <= n
  for (; n - j >= 4 * kBytes; j += 4 * kBytes) {
    V v0, v1, v2, v3;
    Shifted(v0, s + j, shift, m);
    Shifted(v1, s + j + kBytes, shift, m);
    Shifted(v2, s + j + 2 * kBytes, shift, m);
    Shifted(v3, s + j + 3 * kBytes, shift, m);
    Store(d + j, v0);
    Store(d + j + kBytes, v1);
    Store(d + j + 2 * kBytes, v2);
    Store(d + j + 3 * kBytes, v3);
  }
  for (; n - j >= kBytes; j += kBytes) {
    V v;
    Shifted(v, s + j, shift, m);
    Store(d + j, v);
  }
  Store(d, first);
  Store(d + n - kBytes, last);
}

// Whether ShiftedFrom applies: it relies on little-endian lanes.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kOneLoad = true;
#else
constexpr bool kOneLoad = false;
#endif

// Whether a compare of V vectors takes ShiftedFrom: only the wide ones. For
// 16-byte vectors the lane shuffle and the two extra shifts cost more than
// the second load saves (measured: about a fifth slower at 1 MiB, a little
// slower at 16 MiB), since there the shifts, not the loads, set the pace.
template <typename V>
constexpr bool OneLoadFor() {
  return kOneLoad && sizeof(V) > 16;
}

// The lanes of x from the second on, then the first lane of next.
template <typename V, size_t... I>
VH_INLINE void NextLanes(V &out, const V &x, const V &next, Lanes<I...>) {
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
VH_INLINE void ShiftedFrom(V &out, const V &x, const V &next, unsigned shift, const ShiftMasks &m) {
  constexpr unsigned kLaneBits = 8 * kWordBytes;
  V y;
  NextLanes(y, x, next, LanesUpTo<sizeof(V) / kWordBytes>());
  out = ((x << shift) & m.hi) | (((x >> (16 - shift)) | (y << (kLaneBits - 16 + shift))) & m.lo);
}

// Whether a's bytes from bit `shift` (1..7) equal b's over n bytes,
// n >= sizeof(V): reads a[0..n], b[0..n).
template <typename V>
VH_INLINE bool ShiftEqualBlocks(const uint8_t *a, unsigned shift, const uint8_t *b, size_t n) {
  constexpr size_t kBytes = sizeof(V);
  const ShiftMasks m(shift);
  const size_t end = n - kBytes;  // where the last, possibly overlapping, block starts
  size_t j = 0;
  for (; end - j >= 4 * kBytes; j += 4 * kBytes) {
    V x0, x1, x2, x3, y0, y1, y2, y3;
    if constexpr (OneLoadFor<V>()) {
      // Here j + 5 * kBytes <= n, so a's next block may be read whole.
      V r0, r1, r2, r3, r4;
      Load(r0, a + j);
      Load(r1, a + j + kBytes);
      Load(r2, a + j + 2 * kBytes);
      Load(r3, a + j + 3 * kBytes);
      Load(r4, a + j + 4 * kBytes);
      ShiftedFrom(x0, r0, r1, shift, m);
      ShiftedFrom(x1, r1, r2, shift, m);
      ShiftedFrom(x2, r2, r3, shift, m);
      ShiftedFrom(x3, r3, r4, shift, m);
    } else {
      Shifted(x0, a + j, shift, m);
      Shifted(x1, a + j + kBytes, shift, m);
      Shifted(x2, a + j + 2 * kBytes, shift, m);
      Shifted(x3, a + j + 3 * kBytes, shift, m);
    }
    Load(y0, b + j);
    Load(y1, b + j + kBytes);
    Load(y2, b + j + 2 * kBytes);
    Load(y3, b + j + 3 * kBytes);
    V diff = ((x0 ^ y0) | (x1 ^ y1)) | ((x2 ^ y2) | (x3 ^ y3));
    if (Any(diff)) return false;
  }
  V x, y, diff;
  Shifted(x, a + end, shift, m);
  Load(y, b + end);
  diff = x ^ y;
  for (; j < end; j += kBytes) {
    Shifted(x, a + j, shift, m);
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

// The wide kernels (see VH_WIDE_KERNELS above).
#if VH_WIDE_KERNELS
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

// --- Compares without loads that straddle cache lines
//
// Beyond the cache, a load that straddles two lines costs the compare
// about a third of its speed, and a shifted compare whose runs lie at
// different offsets within their lines has one such stream whatever it
// aligns. These kernels read b from aligned addresses and never read a
// across a line: the blocks of a's bytes at a + j and a + j + 1 that would
// cross one are gathered from the two aligned vectors around the line's
// end. With 64-byte vectors every block crosses, and a byte permute with an
// index vector gathers each (AVX-512 VBMI). With 16- and 32-byte vectors
// only one block per line crosses; the others are read as they lie, and
// the crossing one is realigned by constant shuffles (palignr with SSSE3,
// vperm2i128 and vpalignr with AVX2), from a loop per offset of a within
// its line, chosen once per call: where the crossing block lies and how
// far it reaches into its first aligned vector are immediates there.

// Where the permuting compare's aligned loop starts: from j on b lies at
// aligned addresses and a at `skew` bytes past them; j >= skew, so a's
// first aligned vector lies inside the run, and j < 2 * K.
struct AlignedStart {
  size_t j;
  size_t skew;
};
template <size_t K>
VH_INLINE AlignedStart StartOf(const uint8_t *a, const uint8_t *b) {
  size_t j = (0 - reinterpret_cast<uintptr_t>(b)) & (K - 1);
  const size_t skew = (reinterpret_cast<uintptr_t>(a) + j) & (K - 1);
  if (j < skew) j += K;
  return {j, skew};
}

// Whether that loop runs a step of kBlocks blocks from j: it reads
// a[j - skew, j - skew + (kBlocks + 1) * K), which must lie within a[0..n].
template <size_t K, size_t kBlocks>
VH_INLINE bool StepFits(size_t j, size_t skew, size_t n) {
  return j + (kBlocks + 1) * K <= n + 1 + skew;
}

// Whether a's shifted bytes differ from b's before j (< 2 * sizeof(V)), in
// unaligned blocks of their own.
template <typename V>
VH_INLINE bool HeadDiffers(const uint8_t *a, unsigned shift, const uint8_t *b, size_t j,
                           const ShiftMasks &m) {
  constexpr size_t K = sizeof(V);
  V x, y, diff;
  Shifted(diff, a, shift, m);
  Load(y, b);
  diff ^= y;
  if (j > K) {
    Shifted(x, a + K, shift, m);
    Load(y, b + K);
    diff |= x ^ y;
  }
  return Any(diff);
}

// Whether they are equal from j to n (n >= j + sizeof(V)), the last block
// overlapping the one before.
template <typename V>
VH_INLINE bool TailEqual(const uint8_t *a, unsigned shift, const uint8_t *b, size_t n, size_t j,
                         const ShiftMasks &m) {
  constexpr size_t K = sizeof(V);
  V x, y, diff;
  Shifted(diff, a + n - K, shift, m);
  Load(y, b + n - K);
  diff ^= y;
  for (; j + K < n; j += K) {
    Shifted(x, a + j, shift, m);
    Load(y, b + j);
    diff |= x ^ y;
  }
  return !Any(diff);
}

constexpr size_t kLine = 64;

// Vectors of K bytes as byte lanes, for the shuffles.
template <size_t K>
struct ByteLanes;
template <>
struct ByteLanes<16> {
  typedef uint8_t type __attribute__((vector_size(16)));
};
template <>
struct ByteLanes<32> {
  typedef uint8_t type __attribute__((vector_size(32)));
};

// Bytes S .. S + K - 1 of two K-byte vectors lo, hi (lo first): a constant
// shuffle, which the compilers turn into palignr (SSSE3) and vperm2i128
// with vpalignr (AVX2) in functions built for them.
template <size_t S, typename B, size_t... I>
VH_INLINE void Window(B &out, const B &lo, const B &hi, Lanes<I...>) {
  out = __builtin_shufflevector(lo, hi, (S + I)...);
}

// Keeps v in a register: the compilers then read it from memory once,
// instead of folding the load into each instruction that uses it. Clang
// checks the constraint in the function as written, before it is inlined
// into one built for AVX2, so there only 16-byte vectors take it.
template <typename T>
VH_INLINE void InRegister(T &v) {
#if defined(__clang__)
  constexpr bool kHeld = sizeof(T) == 16;
#else
  constexpr bool kHeld = true;
#endif
  if constexpr (kHeld) __asm__("" : "+x"(v));
}

// The two halves of one block of a's shifted bytes, before masking: byte i
// of `at` is a[i] << shift, right in the bits ShiftMasks::hi keeps; byte i
// of `next` is a[i + 1] >> (8 - shift), right in those lo keeps. From the
// block's bytes as they lie, or (Crossing) gathered from the aligned
// vectors at a - S and a - S + K.
template <typename V, bool Crossing, size_t S>
VH_INLINE void Halves(V &at, V &next, const uint8_t *a, unsigned shift) {
  if constexpr (Crossing) {
    constexpr size_t K = sizeof(V);
    typedef typename ByteLanes<K>::type B;
    B r0, r1, x, y;
    Load(r0, a - S);
    Load(r1, a - S + K);
    // Each read once: folded into the shuffles, each would be read once per
    // shuffle (the 32-byte compare gains about 2% at 1 MiB).
    InRegister(r0);
    InRegister(r1);
    Window<S>(x, r0, r1, LanesUpTo<K>());
    Window<S + 1>(y, r0, r1, LanesUpTo<K>());
    at = reinterpret_cast<V>(x);
    next = reinterpret_cast<V>(y);
  } else {
    Load(at, a);
    Load(next, a + 1);
  }
  at = at << shift;
  next = next >> (8 - shift);
}

// Block i of a line of b, a's bytes `offset` bytes into their line: the
// differences of each half are or-ed into hi and lo, which the caller
// masks once a step ((hi & m.hi) | (lo & m.lo) is the or of the blocks'
// differences).
template <typename V, size_t offset, size_t i>
VH_INLINE void BlockDiffs(V &hi, V &lo, const uint8_t *a, const uint8_t *b, unsigned shift) {
  constexpr size_t K = sizeof(V);
  // The block whose K + 1 bytes reach past a's line.
  constexpr size_t kCrossing = (kLine - offset + K - 1) / K - 1;
  V at, next, y;
  Halves<V, i == kCrossing, offset % K>(at, next, a + i * K, shift);
  Load(y, b + i * K);
  // Folded into both xors, b's block is read twice. With 16-byte vectors
  // one read is faster (about 3% at 1 MiB and 16 MiB): the loads (two a
  // cycle on the machine measured) are as scarce as the arithmetic there.
  // With 32-byte vectors the register it takes costs spills, and is slower.
  if constexpr (K == 16) InRegister(y);
  hi |= at ^ y;
  lo |= next ^ y;
}

// Every block of a line, I = 0 .. kLine / K - 1.
template <typename V, size_t offset, size_t... I>
VH_INLINE void LineDiffs(V &hi, V &lo, const uint8_t *a, const uint8_t *b, unsigned shift,
                         Lanes<I...>) {
  (BlockDiffs<V, offset, I>(hi, lo, a, b, shift), ...);
}

// The loop of the lines compare for a's offset within its line, from j
// (where ShiftEqualLines put it, with the bytes before it compared) to the
// end: steps of kLines lines, each tested once.
template <typename V, size_t kLines, size_t offset>
VH_INLINE bool ShiftEqualFromLine(const uint8_t *a, unsigned shift, const uint8_t *b, size_t n,
                                  size_t j) {
  constexpr size_t K = sizeof(V);
  const ShiftMasks m(shift);
  // A step reads a[j, j + kLines * kLine] and the aligned vector after the
  // last line's end.
  for (; j + kLines * kLine + K <= n; j += kLines * kLine) {
    V hi = {}, lo = {};
    for (size_t line = 0; line < kLines; ++line) {
      LineDiffs<V, offset>(hi, lo, a + j + line * kLine, b + j + line * kLine, shift,
                           LanesUpTo<kLine / K>());
    }
    if (Any((hi & m.hi) | (lo & m.lo))) return false;
  }
  return TailEqual<V>(a, shift, b, n, j, m);
}

// The loops of every offset, Loop<offset>::Run for offset 0 .. kLine - 1.
typedef bool (*LineLoop)(const uint8_t *, unsigned, const uint8_t *, size_t, size_t);
template <template <size_t> class Loop, typename Offsets>
struct LineLoops;
template <template <size_t> class Loop, size_t... offset>
struct LineLoops<Loop, Lanes<offset...>> {
  static constexpr LineLoop kLoops[sizeof...(offset)] = {&Loop<offset>::Run...};
};

// As ShiftEqualBlocks<V>, from b's first line on with the loop for a's
// offset in its line; n >= sizeof(V).
template <typename V, size_t kLines, template <size_t> class Loop>
VH_INLINE bool ShiftEqualLines(const uint8_t *a, unsigned shift, const uint8_t *b, size_t n) {
  constexpr size_t K = sizeof(V);
  size_t j = (0 - reinterpret_cast<uintptr_t>(b)) & (kLine - 1);
  const size_t offset = (reinterpret_cast<uintptr_t>(a) + j) & (kLine - 1);
  // The first crossing block's aligned vectors start inside the run.
  if (j + kLine - offset < K) j += kLine;
  // Shorter runs gain nothing from the set-up.
  if (j + kLines * kLine + K > n) return ShiftEqualBlocks<V>(a, shift, b, n);
  if (j > 0 && !ShiftEqualBlocks<V>(a, shift, b, j > K ? j : K)) return false;
  return LineLoops<Loop, LanesUpTo<kLine>>::kLoops[offset](a, shift, b, n, j);
}

#define VH_SSSE3_TARGET __attribute__((target("ssse3")))
#define VH_AVX2_TARGET __attribute__((target("avx2")))

// Steps of two lines (eight blocks) with SSSE3, four (eight blocks) with
// AVX2: fewer are slower, more gain nothing measurable.
template <size_t offset>
struct Ssse3Loop {
  VH_SSSE3_TARGET static bool Run(const uint8_t *a, unsigned shift, const uint8_t *b, size_t n,
                                  size_t j) {
    return ShiftEqualFromLine<Vector16, 2, offset>(a, shift, b, n, j);
  }
};
VH_SSSE3_TARGET bool ShiftEqualLines16(const uint8_t *a, unsigned shift, const uint8_t *b,
                                       size_t n) {
  return ShiftEqualLines<Vector16, 2, Ssse3Loop>(a, shift, b, n);
}

template <size_t offset>
struct Avx2Loop {
  VH_AVX2_TARGET static bool Run(const uint8_t *a, unsigned shift, const uint8_t *b, size_t n,
                                 size_t j) {
    return ShiftEqualFromLine<Vector32, 4, offset>(a, shift, b, n, j);
  }
};
VH_AVX2_TARGET bool ShiftEqualLines32(const uint8_t *a, unsigned shift, const uint8_t *b,
                                      size_t n) {
  return ShiftEqualLines<Vector32, 4, Avx2Loop>(a, shift, b, n);
}

// The 64-byte compare gathers its blocks by vpermt2b, the index vector
// chosen by the skew.
#define VH_PERMUTE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// The byte offsets 0 .. 127 within two vectors: the permute index for a
// block that starts `skew` bytes into the first is kIndices + skew.
alignas(64) const uint8_t kIndices[128] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,
    16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,
    32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,
    48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,
    64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,
    80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,
    96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127};

// What the permuting compare keeps for a run: the permute indices of a[j]
// and a[j + 1] within two aligned vectors, the shift, and ShiftMasks::hi
// in every lane.
struct PermuteShift {
  __m512i at;
  __m512i next;
  unsigned shift;
  __m512i hi;
};

// a's shifted bytes for the block that starts k's skew bytes into r0, where
// r1 holds the 64 bytes after r0: output byte i is
// r[skew + i] << shift | r[skew + i + 1] >> (8 - shift).
VH_PERMUTE_TARGET VH_INLINE void PermuteShifted(Vector64 &out, __m512i r0, __m512i r1,
                                                const PermuteShift &k) {
  const auto x = reinterpret_cast<Vector64>(_mm512_permutex2var_epi8(r0, k.at, r1));
  const auto y = reinterpret_cast<Vector64>(_mm512_permutex2var_epi8(r0, k.next, r1));
  // Bit by bit, hi ? x << shift : y >> (8 - shift): one instruction.
  out = reinterpret_cast<Vector64>(_mm512_ternarylogic_epi64(
      k.hi, reinterpret_cast<__m512i>(x << k.shift), reinterpret_cast<__m512i>(y >> (8 - k.shift)),
      0xCA));
}

// The differences between a's shifted bytes in four blocks, from the
// aligned vector r0 at `aligned` on, and b[0, 4 * 64), or-ed together; r0
// becomes the aligned vector after them. Reads aligned[64, 5 * 64).
VH_PERMUTE_TARGET VH_INLINE void FourBlockDiffs(Vector64 &diff, __m512i &r0,
                                                const uint8_t *aligned, const uint8_t *b,
                                                const PermuteShift &k) {
  constexpr size_t kBytes = 64;
  const __m512i r1 = _mm512_load_si512(aligned + kBytes);
  const __m512i r2 = _mm512_load_si512(aligned + 2 * kBytes);
  const __m512i r3 = _mm512_load_si512(aligned + 3 * kBytes);
  const __m512i r4 = _mm512_load_si512(aligned + 4 * kBytes);
  Vector64 x0, x1, x2, x3, y0, y1, y2, y3;
  PermuteShifted(x0, r0, r1, k);
  PermuteShifted(x1, r1, r2, k);
  PermuteShifted(x2, r2, r3, k);
  PermuteShifted(x3, r3, r4, k);
  Load(y0, b);
  Load(y1, b + kBytes);
  Load(y2, b + 2 * kBytes);
  Load(y3, b + 3 * kBytes);
  diff = ((x0 ^ y0) | (x1 ^ y1)) | ((x2 ^ y2) | (x3 ^ y3));
  r0 = r4;
}

// As ShiftEqualBlocks<Vector64>, in steps of eight blocks; n >= 64.
VH_PERMUTE_TARGET bool ShiftEqualBlocks64Permute(const uint8_t *a, unsigned shift, const uint8_t *b,
                                                size_t n) {
  constexpr size_t kBytes = 64;
  const AlignedStart start = StartOf<kBytes>(a, b);
  size_t j = start.j;
  const size_t skew = start.skew;
  if (!StepFits<kBytes, 8>(j, skew, n)) return ShiftEqualBlocks<Vector64>(a, shift, b, n);
  const ShiftMasks m(shift);
  if (HeadDiffers<Vector64>(a, shift, b, j, m)) return false;
  const PermuteShift k = {_mm512_loadu_si512(kIndices + skew),
                          _mm512_loadu_si512(kIndices + skew + 1), shift,
                          _mm512_set1_epi64(static_cast<long long>(m.hi))};
  const uint8_t *aligned = a + (j - skew);
  __m512i r0 = _mm512_load_si512(aligned);
  for (; StepFits<kBytes, 8>(j, skew, n); j += 8 * kBytes, aligned += 8 * kBytes) {
    Vector64 diff, more;
    FourBlockDiffs(diff, r0, aligned, b + j, k);
    FourBlockDiffs(more, r0, aligned + 4 * kBytes, b + j + 4 * kBytes, k);
    const auto d = reinterpret_cast<__m512i>(diff | more);
    if (_mm512_test_epi64_mask(d, d) != 0) return false;
  }
  return TailEqual<Vector64>(a, shift, b, n, j, m);
}
#endif

struct Kernels {
  void (*shiftCopy)(uint8_t *, const uint8_t *, unsigned, size_t);
  bool (*shiftEqual)(const uint8_t *, unsigned, const uint8_t *, size_t);
  size_t block;  // their vector width, and the least n they take
  bool aligned;  // whether the compare reads no load across a cache line
};

#if VH_WIDE_KERNELS
// The vector instructions the processor runs and the system keeps across
// thread switches.
struct Processor {
  bool ssse3;
  bool avx2;
  bool avx512bw;  // and AVX-512F
  bool vbmi;
};

void Cpuid(uint32_t leaf, uint32_t r[4]) {
  __asm__("cpuid" : "=a"(r[0]), "=b"(r[1]), "=c"(r[2]), "=d"(r[3]) : "a"(leaf), "c"(0));
}

bool Bit(uint32_t word, unsigned bit) { return ((word >> bit) & 1u) != 0; }

Processor ReadProcessor() {
  Processor p = {false, false, false, false};
  uint32_t r[4];
  Cpuid(0, r);
  const uint32_t leaves = r[0];
  if (leaves < 1) return p;
  Cpuid(1, r);
  // SSE3 and SSSE3 (what the compiler may use in code built for SSSE3)
  // work on the SSE registers, whose state every x86-64 system keeps.
  p.ssse3 = Bit(r[2], 0) && Bit(r[2], 9);
  if (leaves < 7 || !Bit(r[2], 27) || !Bit(r[2], 28)) return p;  // OSXSAVE, AVX
  // XCR0: which register state the system saves. (xgetbv, as bytes: the
  // assemblers of older compilers do not know its name.)
  uint32_t saved, high;
  __asm__(".byte 0x0f, 0x01, 0xd0" : "=a"(saved), "=d"(high) : "c"(0));
  (void)high;
  if ((saved & 0x6u) != 0x6u) return p;  // SSE and AVX state
  Cpuid(7, r);
  p.avx2 = Bit(r[1], 5);
  // AVX-512 state (opmask, upper halves, upper registers). macOS turns it
  // on for a thread at its first AVX-512 instruction, so there it reads as
  // absent and the 32-byte kernels serve.
  if ((saved & 0xE0u) == 0xE0u) {
    // Code built for AVX-512 may use AVX2 instructions too.
    p.avx512bw = p.avx2 && Bit(r[1], 16) && Bit(r[1], 30);
    p.vbmi = p.avx512bw && Bit(r[2], 1);
  }
  return p;
}
#endif

// The widest kernels this processor runs, up to `limit` bytes, with the
// compare that reads no load across a line where it runs and `aligned`
// allows it.
Kernels ChooseKernels(size_t limit, bool aligned) {
#if VH_WIDE_KERNELS
  const Processor p = ReadProcessor();
  if (limit >= 64 && p.avx512bw) {
    if (aligned && p.vbmi) return {ShiftCopyBlocks64, ShiftEqualBlocks64Permute, 64, true};
    return {ShiftCopyBlocks64, ShiftEqualBlocks64, 64, false};
  }
  if (limit >= 32 && p.avx2) {
    if (aligned) return {ShiftCopyBlocks32, ShiftEqualLines32, 32, true};
    return {ShiftCopyBlocks32, ShiftEqualBlocks32, 32, false};
  }
  if (aligned && p.ssse3) return {ShiftCopyBlocks16, ShiftEqualLines16, 16, true};
#endif
  (void)limit;
  (void)aligned;
  return {ShiftCopyBlocks16, ShiftEqualBlocks16, 16, false};
}

Kernels gKernels = ChooseKernels(64, true);

}  // namespace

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

bool ShiftEqualBytes(const uint8_t *a, unsigned shift, const uint8_t *b, size_t n) {
  if (n >= gKernels.block) return gKernels.shiftEqual(a, shift, b, n);
  if (n >= 16) return ShiftEqualBlocks<Vector16>(a, shift, b, n);
  if (n >= kWordBytes) return ShiftEqualBlocks<Word>(a, shift, b, n);
  for (size_t j = 0; j < n; ++j) {
    if (static_cast<uint8_t>(a[j] << shift | a[j + 1] >> (8 - shift)) != b[j]) return false;
  }
  return true;
}

}  // namespace bits::engine

namespace bits {

KernelChoice LimitKernels(int bytes, bool aligned) {
  engine::gKernels = engine::ChooseKernels(bytes < 0 ? 0 : static_cast<size_t>(bytes), aligned);
  return {static_cast<int>(engine::gKernels.block), engine::gKernels.aligned};
}

int LimitVectorWidth(int bytes) { return LimitKernels(bytes, true).width; }

}  // namespace bits
