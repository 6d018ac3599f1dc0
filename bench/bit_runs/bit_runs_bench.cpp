// Throughput of the bit-run engine against memmove and memcmp of the same
// byte count, and against the one-bit walk for runs of 1 to 64 bits, all
// measured in the same run. After Google Benchmark's own table it prints a
// summary: each target, the median figures and whether the target is met.
// The 64-byte rows are shown for information, not as targets: there a
// call's fixed cost (positions, checks, the overlap test) exceeds all of
// memmove's work for the bytes. Last, the lean runs (65 to 1016 bits)
// through the entry against the general path alone, for information.
//
//   build/release/bench/bit_runs/bit_runs_bench
//   build/release/bench/bit_runs/bit_runs_bench --benchmark_filter='^(lean|general)_'
//
// Repetitions default to 5 (medians); Google Benchmark's own flags
// (--benchmark_repetitions, --benchmark_filter, ...) still apply.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bit_runs.h"
#include "runs.h"
#include "summary.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Slack after each run so that bit offsets and distances stay in the block.
constexpr size_t kSlack = 1024 + 64;

// Two blocks of random bytes laid out the same way for every benchmark,
// baselines included: each 64-byte aligned, the second 2 KiB plus a cache
// line past the end of the first, so that no distance between them is a
// multiple of 4 KiB (which would make loads wait on unrelated stores).
struct Blocks {
  explicit Blocks(size_t bytes) : storage(2 * (bytes + kSlack) + 8192) {
    uint32_t seed = 1;
    for (auto &byte : storage) {
      seed = seed * 1664525u + 1013904223u;
      byte = static_cast<uint8_t>(seed >> 24);
    }
    auto base = (reinterpret_cast<uintptr_t>(storage.data()) + 63) & ~uintptr_t(63);
    a = reinterpret_cast<uint8_t *>(base);
    b = a + ((bytes + kSlack + 63) & ~size_t(63)) + 2048 + 64;
  }
  Bytes storage;
  uint8_t *a;
  uint8_t *b;
};

const size_t kSizes[] = {64, 4096, 1u << 20, 16u << 20};

std::string SizeName(size_t bytes) {
  if (bytes >= (1u << 20)) return std::to_string(bytes >> 20) + "MiB";
  if (bytes >= 1024) return std::to_string(bytes >> 10) + "KiB";
  return std::to_string(bytes) + "B";
}

void Throughput(benchmark::State &state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// --- baselines

void Memmove(benchmark::State &state, size_t bytes) {
  Blocks blocks(bytes);
  for (auto _ : state) {
    std::memmove(blocks.b, blocks.a, bytes);
    benchmark::DoNotOptimize(blocks.b);
    benchmark::ClobberMemory();
  }
  Throughput(state, bytes);
}

void Memcmp(benchmark::State &state, size_t bytes) {
  Blocks blocks(bytes);
  std::memcpy(blocks.b, blocks.a, bytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(blocks.a);
    benchmark::DoNotOptimize(blocks.b);
    int r = std::memcmp(blocks.a, blocks.b, bytes);
    benchmark::DoNotOptimize(r);
  }
  Throughput(state, bytes);
}

// --- the engine (and the walk)

using CopyFn = void (*)(uint8_t *, int64_t, uint8_t *, int64_t, int64_t);
using CompareFn = bool (*)(uint8_t *, int64_t, uint8_t *, int64_t, int64_t);

// count bits from bit srcBit of one block to bit dstBit of another.
void CopyBetween(benchmark::State &state, CopyFn copy, int64_t srcBit, int64_t dstBit,
                 int64_t count) {
  size_t bytes = static_cast<size_t>(count + 7) / 8;
  Blocks blocks(bytes);
  for (auto _ : state) {
    copy(blocks.a, srcBit, blocks.b, dstBit, count);
    benchmark::DoNotOptimize(blocks.b);
    benchmark::ClobberMemory();
  }
  Throughput(state, bytes);
}

// count bits within one block, from bit srcBit to bit srcBit + g.
void CopyWithin(benchmark::State &state, CopyFn copy, int64_t srcBit, int64_t g, int64_t count) {
  size_t bytes = static_cast<size_t>(count + 7) / 8;
  Blocks blocks(bytes);
  for (auto _ : state) {
    copy(blocks.a, srcBit, blocks.a, srcBit + g, count);
    benchmark::DoNotOptimize(blocks.a);
    benchmark::ClobberMemory();
  }
  Throughput(state, bytes);
}

// Equal runs at bitA of one block and bitB of another.
void CompareEqual(benchmark::State &state, CompareFn compare, int64_t bitA, int64_t bitB,
                  int64_t count) {
  size_t bytes = static_cast<size_t>(count + 7) / 8;
  Blocks blocks(bytes);
  bits::CopyRunWalk(blocks.a, bitA, blocks.b, bitB, count);
  for (auto _ : state) {
    benchmark::DoNotOptimize(blocks.a);
    benchmark::DoNotOptimize(blocks.b);
    bool equal = compare(blocks.a, bitA, blocks.b, bitB, count);
    benchmark::DoNotOptimize(equal);
  }
  if (!compare(blocks.a, bitA, blocks.b, bitB, count)) state.SkipWithError("runs differ");
  Throughput(state, bytes);
}

// --- targets

struct Target {
  std::string name;      // engine benchmark
  std::string baseline;  // baseline benchmark
  double need;           // engine throughput / baseline throughput, at least
  std::string group;
  bool counted = true;   // false: shown for information only
};
std::vector<Target> gTargets;

template <typename Fn>
void Add(const std::string &name, double minTime, Fn &&fn) {
  benchmark::RegisterBenchmark(name.c_str(), std::forward<Fn>(fn))
      ->MinTime(minTime)
      ->Unit(benchmark::kNanosecond);
}

void RegisterAll() {
  for (size_t bytes : kSizes) {
    const std::string size = SizeName(bytes);
    const auto count = static_cast<int64_t>(bytes * 8);
    const double minTime = 0.2;
    // A 64-byte call is measured, but its ratio is no target.
    const bool counted = bytes > 64;
    const std::string memmove = "memmove/" + size, memcmp = "memcmp/" + size;
    Add(memmove, minTime, [bytes](benchmark::State &s) { Memmove(s, bytes); });
    Add(memcmp, minTime, [bytes](benchmark::State &s) { Memcmp(s, bytes); });

    auto copy = [&](const std::string &name, int64_t from, int64_t to, double need,
                    const char *group) {
      Add(name, minTime,
          [=](benchmark::State &s) { CopyBetween(s, bits::CopyRun, from, to, count); });
      gTargets.push_back({name, memmove, need, group, counted});
    };
    copy("copy_3to5/" + size, 3, 5, 0.5, "copy between blocks, bit 3 to bit 5");
    copy("copy_3to3/" + size, 3, 3, 0.8, "copy between blocks, equal bit offsets");
    copy("copy_0to0/" + size, 0, 0, 0.8, "copy between blocks, equal bit offsets");

    // Destination 301 bits before the source in one block: the runs
    // overlap from 64 bytes on.
    Add("copy_before/" + size, minTime,
        [=](benchmark::State &s) { CopyWithin(s, bits::CopyRun, 301 + 3, -301, count); });
    gTargets.push_back({"copy_before/" + size, memmove, 0.5,
                        "copy in one block, destination first (g < 0)", counted});

    for (int64_t g : {1, 7, 64, 1000}) {
      std::string name = "copy_repeat_g" + std::to_string(g) + "/" + size;
      Add(name, minTime, [=](benchmark::State &s) { CopyWithin(s, bits::CopyRun, 3, g, count); });
      gTargets.push_back(
          {name, memmove, 0.25, "copy in one block, repeat (0 < g < count)", counted});
    }

    auto compare = [&](const std::string &name, int64_t a, int64_t b, double need,
                       const char *group) {
      Add(name, minTime,
          [=](benchmark::State &s) { CompareEqual(s, bits::CompareRuns, a, b, count); });
      gTargets.push_back({name, memcmp, need, group, counted});
    };
    compare("compare_3and5/" + size, 3, 5, 0.5, "compare equal runs, bits 3 and 5");
    compare("compare_0and0/" + size, 0, 0, 0.8, "compare equal runs, bits 0 and 0");
  }

  // Short runs: the engine against the walk, bit 3 to bit 5.
  for (int64_t count = 1; count <= 64; ++count) {
    const std::string n = std::to_string(count);
    const double minTime = 0.02;
    Add("short_copy_walk/" + n, minTime,
        [=](benchmark::State &s) { CopyBetween(s, bits::CopyRunWalk, 3, 5, count); });
    Add("short_copy/" + n, minTime,
        [=](benchmark::State &s) { CopyBetween(s, bits::CopyRun, 3, 5, count); });
    Add("short_compare_walk/" + n, minTime,
        [=](benchmark::State &s) { CompareEqual(s, bits::CompareRunsWalk, 3, 5, count); });
    Add("short_compare/" + n, minTime,
        [=](benchmark::State &s) { CompareEqual(s, bits::CompareRuns, 3, 5, count); });
    gTargets.push_back(
        {"short_copy/" + n, "short_copy_walk/" + n, 1.0, "copy 1-64 bits, bit 3 to bit 5"});
    gTargets.push_back(
        {"short_compare/" + n, "short_compare_walk/" + n, 1.0, "compare 1-64 bits, bits 3 and 5"});
  }
}

// Lean runs (65 to 1016 bits) through the engine's entry, which takes the
// lean paths, and through the general path alone, for the same runs: each
// lean path stays only where it is measurably faster. Not targets.
struct LeanPair {
  std::string name;  // "lean_<name>" and "general_<name>"
};
std::vector<LeanPair> gLeanPairs;

// run, with the engine's kernels narrowed to 16 bytes while it runs.
template <typename Run>
auto With16ByteKernels(Run run) {
  return [=](benchmark::State &s, bool lean) {
    bits::LimitVectorWidth(16);
    run(s, lean);
    bits::LimitVectorWidth(64);
  };
}

void RegisterLean() {
  const double minTime = 0.05;
  auto pair = [&](const std::string &name, auto &&run) {
    Add("lean_" + name, minTime, [=](benchmark::State &s) { run(s, true); });
    Add("general_" + name, minTime, [=](benchmark::State &s) { run(s, false); });
    gLeanPairs.push_back({name});
  };
  auto copyFn = [](bool lean) { return lean ? bits::CopyRun : bits::engine::CopyGeneral; };
  auto compareFn = [](bool lean) {
    return lean ? bits::CompareRuns : bits::engine::CompareGeneral;
  };
  for (int64_t count : {128, 512, 1008}) {
    const std::string n = "/" + std::to_string(count);
    pair("copy_whole" + n, [=](benchmark::State &s, bool lean) {
      CopyBetween(s, copyFn(lean), 0, 0, count);
    });
    pair("compare_whole" + n, [=](benchmark::State &s, bool lean) {
      CompareEqual(s, compareFn(lean), 0, 0, count);
    });
  }
  for (int64_t count : {100, 300, 509, 760, 1001}) {
    const std::string n = "/" + std::to_string(count);
    pair("copy_3to3" + n, [=](benchmark::State &s, bool lean) {
      CopyBetween(s, copyFn(lean), 3, 3, count);
    });
    auto shiftedCopy = [=](benchmark::State &s, bool lean) {
      CopyBetween(s, copyFn(lean), 3, 5, count);
    };
    auto shiftedCompare = [=](benchmark::State &s, bool lean) {
      CompareEqual(s, compareFn(lean), 3, 5, count);
    };
    pair("copy_3to5" + n, shiftedCopy);
    pair("compare_3and3" + n, [=](benchmark::State &s, bool lean) {
      CompareEqual(s, compareFn(lean), 3, 3, count);
    });
    pair("compare_3and5" + n, shiftedCompare);
    // The shifted runs again with 16-byte kernels, the widest the Windows
    // DLLs use (see LimitVectorWidth); only the shifted general paths
    // depend on the width.
    pair("copy_3to5_v16" + n, With16ByteKernels(shiftedCopy));
    pair("compare_3and5_v16" + n, With16ByteKernels(shiftedCompare));
    for (int64_t g : {1, 7, 64}) {
      pair("repeat_g" + std::to_string(g) + n, [=](benchmark::State &s, bool lean) {
        CopyWithin(s, copyFn(lean), 3, g, count);
      });
    }
  }
}

void SummarizeLean() {
  bool header = false;
  for (const LeanPair &pair : gLeanPairs) {
    auto lean = bench::Times().find("lean_" + pair.name), general = bench::Times().find("general_" + pair.name);
    if (lean == bench::Times().end() || general == bench::Times().end()) continue;
    if (!header) {
      std::printf("\nLean runs (ratio = lean time / general time; below 1 the lean path is faster)\n");
      std::printf("%-24s %12s %12s %8s\n", "run", "lean", "general", "ratio");
      header = true;
    }
    std::printf("%-24s %9.2f ns %9.2f ns %8.2f\n", pair.name.c_str(), lean->second,
                general->second, lean->second / general->second);
  }
}

// The summary, target by target: each size with its throughput, the
// baseline's and the ratio; the short runs as one line per count.
void Summarize() {
  int measured = 0, missed = 0, shown = 0;
  std::vector<std::string> groups;
  for (const Target &t : gTargets) {
    bool seen = false;
    for (const std::string &g : groups) seen = seen || g == t.group;
    if (!seen) groups.push_back(t.group);
  }
  std::printf("\nSummary (median CPU time per call; ratio = baseline time / engine time)\n");
  for (const std::string &group : groups) {
    bool header = false;
    for (const Target &t : gTargets) {
      if (t.group != group) continue;
      auto engine = bench::Times().find(t.name), baseline = bench::Times().find(t.baseline);
      if (engine == bench::Times().end() || baseline == bench::Times().end()) continue;
      if (!header) {
        std::printf("\n-- %s: at least %.2f x %s\n", group.c_str(), t.need,
                    t.baseline.substr(0, t.baseline.find('/')).c_str());
        std::printf("%-24s %14s %14s %8s  %s\n", "benchmark", "engine", "baseline", "ratio",
                    "target");
        header = true;
      }
      double ratio = baseline->second / engine->second;
      bool met = ratio >= t.need;
      const char *verdict = met ? "met" : "MISSED";
      if (!t.counted) {
        ++shown;
        verdict = met ? "(information: would meet)" : "(information)";
      } else {
        ++measured;
        if (!met) ++missed;
      }
      char engineText[32], baselineText[32];
      if (t.name.rfind("short_", 0) == 0) {
        std::snprintf(engineText, sizeof engineText, "%.2f ns", engine->second);
        std::snprintf(baselineText, sizeof baselineText, "%.2f ns", baseline->second);
      } else {
        std::string size = t.name.substr(t.name.find('/') + 1);
        double bytes = std::stod(size) * (size.find("MiB") != std::string::npos   ? 1048576.0
                                          : size.find("KiB") != std::string::npos ? 1024.0
                                                                                  : 1.0);
        std::snprintf(engineText, sizeof engineText, "%.2f GB/s", bytes / engine->second);
        std::snprintf(baselineText, sizeof baselineText, "%.2f GB/s", bytes / baseline->second);
      }
      std::printf("%-24s %14s %14s %8.2f  %s\n", t.name.c_str(), engineText, baselineText, ratio,
                  verdict);
    }
  }
  std::printf("\n%d of %d targets met", measured - missed, measured);
  if (shown > 0) std::printf(" (%d 64-byte rows shown for information, not counted)", shown);
  std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
  if (!bench::Initialize(argc, argv)) return 1;
  RegisterAll();
  RegisterLean();
  bench::RunAll();
  Summarize();
  SummarizeLean();
  return 0;
}
