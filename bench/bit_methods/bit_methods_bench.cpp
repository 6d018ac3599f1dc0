// The bit methods as users call them: the shipped library (VHBrimtool3
// loaded into the stand-in host, its log off), all measured in one run.
//
// - Small calls against the unchecked path, which is what the methods did
//   before they read a block's size: the data address through the block's
//   conversion method, then the same bit work. The difference is the size
//   read per block ("memoryBlockGetSize", which the stand-in answers with a
//   field read, as the host does) and the exact range test.
// - Long runs (64 bytes to 16 MiB) through the host against memmove and
//   memcmp of the same bytes, and against the unchecked path. The blocks
//   start on a page, as a host's large blocks do (an allocation of that
//   size is its own mapping), so source and destination lie at the same
//   offset within their pages.
// - The engine alone with its 16-byte kernels (what processors without
//   AVX2 run, and the ARM libraries with NEON) and with its 32-byte ones
//   (AVX2), on the same blocks: against glibc's memmove and memcmp of the
//   same vector width, in runs of this program that it starts itself with
//   glibc restricted to AVX2 and to SSE2 (GLIBC_TUNABLES), whose figures
//   join the summary; against the widest ones for information.
//
//   build/release/bench/bit_methods/bit_methods_bench
//
// Repetitions default to 5 (medians), interleaved in random order; Google
// Benchmark's own flags still apply. The summary lists each target with its
// figures; the rows without a target are shown for information.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bit_numbering.h"
#include "bit_runs.h"
#include "standin_host.h"
#include "summary.h"
#include "VHBrimtool3/declarations.h"

namespace {

typedef void *(*ConvertFn)(REALobject);
typedef void (*SetFn)(REALobject, RBInteger);
typedef RBBoolean (*TstAtFn)(REALobject, RBInteger, RBInteger);
typedef void (*CopyFn)(REALobject, RBInteger, RBInteger, REALobject, RBInteger, RBInteger,
                       RBInteger);
typedef RBBoolean (*CompareFn)(REALobject, RBInteger, RBInteger, REALobject, RBInteger, RBInteger,
                               RBInteger);

const char *kModule = "VornhaldBitwiseModule";

struct Plugin {
  std::unique_ptr<standin::PluginLibrary> library;
  REALobject a = nullptr, b = nullptr;  // 8 KiB blocks of known size
  ConvertFn convert = nullptr;
  SetFn set = nullptr;
  TstAtFn tstAt = nullptr;
  CopyFn copy = nullptr;
  CompareFn compare = nullptr;
};

Plugin &Loaded() {
  static Plugin p = [] {
    Plugin q;
    standin::Host &host = standin::Host::Get();
    host.Reset();
    q.library = std::make_unique<standin::PluginLibrary>(standin::PluginPath("VHBrimtool3"));
    if (!q.library->Main()) {
      std::fprintf(stderr, "cannot start VHBrimtool3: %s\n", q.library->Error().c_str());
      std::exit(1);
    }
    host.SetLogging(false);
    std::vector<uint8_t> bytes(8192);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    q.a = host.NewMemoryBlock(bytes);
    q.b = host.NewMemoryBlock(bytes);
    q.convert = reinterpret_cast<ConvertFn>(host.LoadObjectMethod(q.a, standin::kOperatorConvert));
    q.set = host.FunctionAs<SetFn>(kModule, vh3::kBitSet);
    q.tstAt = host.FunctionAs<TstAtFn>(
        kModule,
        vh3::kBitTstAt);
    q.copy = host.FunctionAs<CopyFn>(
        kModule,
        vh3::kCopyBitsTo);
    q.compare = host.FunctionAs<CompareFn>(
        kModule,
        vh3::kCompareBits);
    if (!q.set || !q.tstAt || !q.copy || !q.compare || !q.convert) {
      std::fprintf(stderr, "VHBrimtool3 lacks a bit method\n");
      std::exit(1);
    }
    return q;
  }();
  return p;
}

// --- the unchecked path: the methods as they were before the size check

ConvertFn gConvert = nullptr;

__attribute__((noinline)) void UncheckedSet(REALobject data, RBInteger bit) {
  auto *address = static_cast<uint8_t *>(gConvert(data));
  if (!address) return;
  uint8_t *byte = bits::Offset(address, bits::ByteIndex(bit));
  *byte = static_cast<uint8_t>(*byte | bits::Mask(bit));
}

__attribute__((noinline)) RBBoolean UncheckedTstAt(REALobject data, RBInteger byteOffset,
                                                   RBInteger bit) {
  auto *address = static_cast<uint8_t *>(gConvert(data));
  if (!address) return 0;
  uint8_t *byte = bits::Offset(bits::Offset(address, byteOffset), bits::ByteIndex(bit));
  return (*byte & bits::Mask(bit)) != 0 ? 1 : 0;
}

__attribute__((noinline)) void UncheckedCopy(REALobject src, RBInteger srcByteOffset,
                                             RBInteger srcBitOffset, REALobject dest,
                                             RBInteger dstByteOffset, RBInteger dstBitOffset,
                                             RBInteger bitCount) {
  auto *source = static_cast<uint8_t *>(gConvert(src));
  auto *destination = static_cast<uint8_t *>(gConvert(dest));
  if (!source || !destination || bitCount <= 0) return;
  bits::CopyRun(bits::Offset(source, srcByteOffset), srcBitOffset,
                bits::Offset(destination, dstByteOffset), dstBitOffset, bitCount);
}

__attribute__((noinline)) RBBoolean UncheckedCompare(REALobject blockA, RBInteger byteOffsetA,
                                                     RBInteger bitOffsetA, REALobject blockB,
                                                     RBInteger byteOffsetB, RBInteger bitOffsetB,
                                                     RBInteger bitCount) {
  auto *a = static_cast<uint8_t *>(gConvert(blockA));
  auto *b = static_cast<uint8_t *>(gConvert(blockB));
  if (!a || !b) return 0;
  if (bitCount <= 0) return 1;
  return bits::CompareRuns(bits::Offset(a, byteOffsetA), bitOffsetA, bits::Offset(b, byteOffsetB),
                           bitOffsetB, bitCount)
             ? 1
             : 0;
}

// --- the benchmarks

// A summary row: `name` at least `need` times as fast as `baseline`
// (need 0: shown for information), both measured in this process or, with
// `run` set, in the restricted run of that name.
struct Row {
  std::string name;
  std::string baseline;
  double need;
  size_t bytes;  // for throughput; 0 for single calls
  std::string run;
};
std::vector<Row> gRows;

template <typename Fn>
void Add(const std::string &name, Fn fn) {
  benchmark::RegisterBenchmark(name.c_str(), fn)->MinTime(0.2);
}

template <typename Checked, typename Unchecked>
void AddPair(const std::string &name, double need, Checked checked, Unchecked unchecked) {
  Add("checked/" + name, [=](benchmark::State &s) {
    Plugin &p = Loaded();
    for (auto _ : s) checked(p);
  });
  Add("unchecked/" + name, [=](benchmark::State &s) {
    Plugin &p = Loaded();
    gConvert = p.convert;
    for (auto _ : s) unchecked(p);
  });
  gRows.push_back({"checked/" + name, "unchecked/" + name, need, 0, ""});
}

void RegisterCalls() {
  AddPair(
      "BitSet", 0.7, [](Plugin &p) { p.set(p.a, 12345); },
      [](Plugin &p) { UncheckedSet(p.a, 12345); });
  AddPair(
      "BitTst_offset", 0.7,
      [](Plugin &p) { benchmark::DoNotOptimize(p.tstAt(p.a, 100, 5)); },
      [](Plugin &p) { benchmark::DoNotOptimize(UncheckedTstAt(p.a, 100, 5)); });
  for (RBInteger count : {RBInteger(8), RBInteger(64 * 8), RBInteger(4096 * 8)}) {
    const std::string n = std::to_string(count) + "bits";
    const double need = count == 8 ? 0.7 : 0;
    AddPair(
        "CopyBitsTo_3to5/" + n, need,
        [count](Plugin &p) {
          p.copy(p.a, 1, 3, p.b, 2, 5, count);
          benchmark::ClobberMemory();
        },
        [count](Plugin &p) {
          UncheckedCopy(p.a, 1, 3, p.b, 2, 5, count);
          benchmark::ClobberMemory();
        });
    AddPair(
        "CompareBits_0and0/" + n, need,
        [count](Plugin &p) { benchmark::DoNotOptimize(p.compare(p.a, 0, 0, p.b, 0, 0, count)); },
        [count](Plugin &p) {
          benchmark::DoNotOptimize(UncheckedCompare(p.a, 0, 0, p.b, 0, 0, count));
        });
  }
}

// Host blocks of `bytes` and some slack, each starting on a page: `from`
// and `to` for copies, `a` and `b` for shifted compares (b holds a's bits
// from bit 3 on at bit 5), `c` and `d` with the same bytes.
struct RunBlocks {
  REALobject from, to, a, b, c, d;
};

constexpr size_t kSlack = 64;

RunBlocks &BlocksOf(size_t bytes) {
  static std::map<size_t, RunBlocks> made;
  auto it = made.find(bytes);
  if (it != made.end()) return it->second;
  Loaded();
  standin::Host &host = standin::Host::Get();
  std::vector<uint8_t> data(bytes + kSlack);
  uint32_t seed = 1;
  for (auto &byte : data) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  RunBlocks blocks;
  blocks.from = host.NewMemoryBlock(data, standin::GuardedEdge::Start);
  blocks.to = host.NewMemoryBlock(data, standin::GuardedEdge::Start);
  blocks.a = host.NewMemoryBlock(data, standin::GuardedEdge::Start);
  blocks.b = host.NewMemoryBlock(data, standin::GuardedEdge::Start);
  blocks.c = host.NewMemoryBlock(data, standin::GuardedEdge::Start);
  blocks.d = host.NewMemoryBlock(data, standin::GuardedEdge::Start);
  const auto count = static_cast<int64_t>(bytes * 8);
  bits::CopyRunWalk(host.Data(blocks.a), 3, host.Data(blocks.b), 5, count);
  return made.emplace(bytes, blocks).first->second;
}

uint8_t *DataOf(REALobject block) { return standin::Host::Get().Data(block); }

std::string SizeName(size_t bytes) {
  if (bytes >= (1u << 20)) return std::to_string(bytes >> 20) + "MiB";
  if (bytes >= 1024) return std::to_string(bytes >> 10) + "KiB";
  return std::to_string(bytes) + "B";
}

// The baselines on the blocks of `bytes`: memmove from `from` to `to`, and
// memcmp of `c` and `d`, as the benchmarks of those names.
void AddBaselines(const std::string &memmove, const std::string &memcmp, size_t bytes) {
  Add(memmove, [=](benchmark::State &s) {
    RunBlocks &r = BlocksOf(bytes);
    for (auto _ : s) {
      std::memmove(DataOf(r.to), DataOf(r.from), bytes);
      benchmark::ClobberMemory();
    }
  });
  Add(memcmp, [=](benchmark::State &s) {
    RunBlocks &r = BlocksOf(bytes);
    for (auto _ : s) benchmark::DoNotOptimize(std::memcmp(DataOf(r.c), DataOf(r.d), bytes));
  });
}

// Runs `body` with the engine's kernels narrowed to `width` bytes, the
// compare that reads aligned addresses only if `aligned`.
template <typename Body>
void WithKernels(int width, bool aligned, Body body) {
  bits::LimitKernels(width, aligned);
  body();
  bits::LimitVectorWidth(64);
}

// The engine alone on the blocks of `bytes`, as the benchmark `name`: the
// shifted copy (bit 3 to 5) or compare (bits 3 and 5) with the kernels
// narrowed to `width`.
void AddEngineCopy(const std::string &name, size_t bytes, int width) {
  Add(name, [=](benchmark::State &s) {
    RunBlocks &r = BlocksOf(bytes);
    const auto count = static_cast<int64_t>(bytes * 8);
    WithKernels(width, true, [&] {
      for (auto _ : s) {
        bits::CopyRun(DataOf(r.from), 3, DataOf(r.to), 5, count);
        benchmark::ClobberMemory();
      }
    });
  });
}
void AddEngineCompare(const std::string &name, size_t bytes, int width, bool aligned) {
  Add(name, [=](benchmark::State &s) {
    RunBlocks &r = BlocksOf(bytes);
    const auto count = static_cast<int64_t>(bytes * 8);
    WithKernels(width, aligned, [&] {
      for (auto _ : s) {
        benchmark::DoNotOptimize(bits::CompareRuns(DataOf(r.a), 3, DataOf(r.b), 5, count));
      }
    });
  });
}

void RegisterRuns() {
  for (size_t bytes : {size_t(64), size_t(4096), size_t(1) << 20, size_t(16) << 20}) {
    const std::string size = SizeName(bytes);
    const auto count = static_cast<RBInteger>(bytes * 8);
    const std::string memmove = "memmove/" + size, memcmp = "memcmp/" + size;
    const bool big = bytes >= (1u << 20);
    const bool huge = bytes >= (16u << 20);
    auto copyRow = [&](const std::string &name, double need) {
      gRows.push_back({name, memmove, need, bytes, ""});
    };
    auto compareRow = [&](const std::string &name, double need) {
      gRows.push_back({name, memcmp, need, bytes, ""});
    };

    AddBaselines(memmove, memcmp, bytes);
    Add("host_copy_3to5/" + size, [=](benchmark::State &s) {
      RunBlocks &r = BlocksOf(bytes);
      Plugin &p = Loaded();
      for (auto _ : s) {
        p.copy(r.from, 0, 3, r.to, 0, 5, count);
        benchmark::ClobberMemory();
      }
    });
    copyRow("host_copy_3to5/" + size, huge ? 0.95 : big ? 0.9 : 0);
    Add("unchecked_copy_3to5/" + size, [=](benchmark::State &s) {
      RunBlocks &r = BlocksOf(bytes);
      gConvert = Loaded().convert;
      for (auto _ : s) {
        UncheckedCopy(r.from, 0, 3, r.to, 0, 5, count);
        benchmark::ClobberMemory();
      }
    });
    copyRow("unchecked_copy_3to5/" + size, 0);
    Add("host_copy_0to0/" + size, [=](benchmark::State &s) {
      RunBlocks &r = BlocksOf(bytes);
      Plugin &p = Loaded();
      for (auto _ : s) {
        p.copy(r.from, 0, 0, r.to, 0, 0, count);
        benchmark::ClobberMemory();
      }
    });
    copyRow("host_copy_0to0/" + size, 0);
    Add("host_compare_3and5/" + size, [=](benchmark::State &s) {
      RunBlocks &r = BlocksOf(bytes);
      Plugin &p = Loaded();
      for (auto _ : s) benchmark::DoNotOptimize(p.compare(r.a, 0, 3, r.b, 0, 5, count));
      if (!p.compare(r.a, 0, 3, r.b, 0, 5, count)) s.SkipWithError("runs differ");
    });
    compareRow("host_compare_3and5/" + size, huge ? 0.85 : big ? 0.9 : 0);
    Add("unchecked_compare_3and5/" + size, [=](benchmark::State &s) {
      RunBlocks &r = BlocksOf(bytes);
      gConvert = Loaded().convert;
      for (auto _ : s) benchmark::DoNotOptimize(UncheckedCompare(r.a, 0, 3, r.b, 0, 5, count));
    });
    compareRow("unchecked_compare_3and5/" + size, 0);
    Add("host_compare_0and0/" + size, [=](benchmark::State &s) {
      RunBlocks &r = BlocksOf(bytes);
      Plugin &p = Loaded();
      for (auto _ : s) benchmark::DoNotOptimize(p.compare(r.c, 0, 0, r.d, 0, 0, count));
    });
    compareRow("host_compare_0and0/" + size, 0);
    if (!big) continue;
    // The engine alone, with 16-byte kernels (what SSE2 and NEON
    // processors run) and 32-byte ones (AVX2), on the same blocks; here
    // against the widest glibc, for information (RegisterRestricted has
    // their targets).
    for (int width : {16, 32}) {
      const std::string v = "v" + std::to_string(width);
      AddEngineCopy(v + "_copy_3to5/" + size, bytes, width);
      copyRow(v + "_copy_3to5/" + size, 0);
      AddEngineCompare(v + "_compare_3and5/" + size, bytes, width, true);
      compareRow(v + "_compare_3and5/" + size, 0);
    }
  }
}

// --- Baselines of the same vector width
//
// glibc picks its memmove and memcmp by the processor's features, which
// GLIBC_TUNABLES can hide; the program runs itself once per entry here with
// them hidden, and that run measures glibc's routines of that width and
// the engine's kernels of the same width, interleaved as every run is. With
// glibc 2.36 on an AVX-512 machine the first gives __memmove_avx_unaligned_erms
// and __memcmp_avx2_movbe, the second __memmove_sse2_unaligned and
// __memcmp_sse2 (AVX_Fast_Unaligned_Load must go too, or memmove keeps
// 32-byte vectors).
struct Restricted {
  const char *name;    // in the baselines' names: "memcmp (AVX2)/1MiB"
  const char *hwcaps;  // the GLIBC_TUNABLES of that run
  int width;           // the engine's kernels of that width
};
const Restricted kRestricted[] = {
    {"AVX2", "glibc.cpu.hwcaps=-AVX512F,-AVX512VL,-AVX512BW,-AVX512DQ,-AVX512CD,-EVEX", 32},
    {"SSE2",
     "glibc.cpu.hwcaps=-AVX512F,-AVX512VL,-AVX512BW,-AVX512DQ,-AVX512CD,-EVEX,-AVX2,-AVX,"
     "-SSE4_1,-SSE4_2,-SSSE3,-ERMS,-FSRM,-MOVBE,-AVX_Fast_Unaligned_Load",
     16},
};

// Set in a restricted run: the entry's name, and the descriptor its times
// go to.
const char *kRunVariable = "VH_BIT_METHODS_RESTRICTED";
const char *kTimesVariable = "VH_BIT_METHODS_TIMES_FD";

// The rows of a restricted run, registered there (`here`) or only listed
// for the summary of the run that started it. The 16-byte compare is
// measured both ways: with SSSE3, which reads no load across a line (what
// nearly every processor without AVX2 runs), and with SSE2 alone; the
// 32-byte compare beside the former one, which did not avoid those loads.
void RegisterRestricted(const Restricted &r, bool here) {
  for (size_t bytes : {size_t(1) << 20, size_t(16) << 20}) {
    const std::string size = SizeName(bytes), w = std::string(" (") + r.name + ")/";
    const std::string memmove = "memmove" + w + size, memcmp = "memcmp" + w + size;
    const bool huge = bytes >= (16u << 20);
    const std::string v = "v" + std::to_string(r.width);
    const std::string copy = v + "_copy_3to5/" + size;
    const std::string compare = v + "_compare_3and5/" + size;
    const std::string former = v + (r.width == 16 ? "_sse2" : "_unaligned") + "_compare_3and5/" + size;
    const double compareNeed = huge ? 0.9 : r.width == 32 ? 0.85 : 0.7;
    gRows.push_back({copy, memmove, huge ? 0.9 : 0, bytes, r.name});
    gRows.push_back({compare, memcmp, compareNeed, bytes, r.name});
    gRows.push_back({former, memcmp, 0, bytes, r.name});
    if (!here) continue;
    AddBaselines(memmove, memcmp, bytes);
    AddEngineCopy(copy, bytes, r.width);
    AddEngineCompare(compare, bytes, r.width, true);
    AddEngineCompare(former, bytes, r.width, false);
  }
}

// A restricted run of this program with the same arguments: its console
// output goes to ours, its times into Times() as "<name>|<benchmark>".
void RunRestricted(const Restricted &r, char **argv) {
  int fds[2];
  if (pipe(fds) != 0) return;
  std::printf("\nglibc restricted to %s (GLIBC_TUNABLES=%s):\n", r.name, r.hwcaps);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    setenv("GLIBC_TUNABLES", r.hwcaps, 1);
    setenv(kRunVariable, r.name, 1);
    setenv(kTimesVariable, std::to_string(fds[1]).c_str(), 1);
    execv("/proc/self/exe", argv);
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return;
  }
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the run restricted to %s failed\n", r.name);
    return;
  }
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at);
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    bench::Times()[std::string(r.name) + "|" + line.substr(0, tab)] =
        std::strtod(line.c_str() + tab + 1, nullptr);
  }
}

// In a restricted run: its times, one "<benchmark>\t<ns>" line each.
void SendTimes(int fd) {
  std::string text;
  for (const auto &t : bench::Times()) {
    char ns[64];
    std::snprintf(ns, sizeof ns, "\t%.17g\n", t.second);
    text += t.first + ns;
  }
  for (size_t at = 0; at < text.size();) {
    const ssize_t put = write(fd, text.data() + at, text.size() - at);
    if (put <= 0) break;
    at += static_cast<size_t>(put);
  }
}

// One size read from the stand-in host alone, each way.
void SizeReads() {
  Add("size_read/direct", [](benchmark::State &s) {
    Plugin &p = Loaded();
    auto read = reinterpret_cast<memoryBlockGetSizeFn>(standin::Host::Resolve("memoryBlockGetSize"));
    for (auto _ : s) benchmark::DoNotOptimize(read(p.a));
  });
  Add("size_read/property", [](benchmark::State &s) {
    Plugin &p = Loaded();
    auto read = reinterpret_cast<REALGetPropValueIntegerFn>(
        standin::Host::Resolve("REALGetPropValueInteger"));
    for (auto _ : s) {
      RBInteger size = 0;
      benchmark::DoNotOptimize(read(p.a, "Size", &size));
      benchmark::DoNotOptimize(size);
    }
  });
}

void Summarize() {
  const auto &times = bench::Times();
  std::printf("\nSize read from the stand-in host alone:");
  for (const char *way : {"direct", "property"}) {
    auto t = times.find(std::string("size_read/") + way);
    if (t != times.end()) std::printf("  %s %.2f ns", way, t->second);
  }
  std::printf("\n\nSummary (median CPU time per call; ratio = baseline time / time)\n");
  std::printf("%-34s %14s %14s %-28s %6s  %s\n", "benchmark", "figure", "baseline figure",
              "baseline", "ratio", "target");
  int measured = 0, met = 0;
  for (const Row &row : gRows) {
    const std::string prefix = row.run.empty() ? "" : row.run + "|";
    auto t = times.find(prefix + row.name), b = times.find(prefix + row.baseline);
    if (t == times.end() || b == times.end()) continue;
    char figure[32], baseFigure[32], target[32];
    if (row.bytes) {
      std::snprintf(figure, sizeof figure, "%.2f GB/s", static_cast<double>(row.bytes) / t->second);
      std::snprintf(baseFigure, sizeof baseFigure, "%.2f GB/s", static_cast<double>(row.bytes) / b->second);
    } else {
      std::snprintf(figure, sizeof figure, "%.2f ns", t->second);
      std::snprintf(baseFigure, sizeof baseFigure, "%.2f ns", b->second);
    }
    const double ratio = b->second / t->second;
    if (row.need > 0) {
      ++measured;
      const bool ok = ratio >= row.need;
      if (ok) ++met;
      std::snprintf(target, sizeof target, ">= %.2f %s", row.need, ok ? "met" : "MISSED");
    } else {
      std::snprintf(target, sizeof target, "(information)");
    }
    std::printf("%-34s %14s %14s %-28s %6.2f  %s\n", row.name.c_str(), figure, baseFigure,
                row.baseline.c_str(), ratio, target);
  }
  std::printf("\n%d of %d targets met\n", met, measured);
}

}  // namespace

int main(int argc, char **argv) {
  if (const char *run = std::getenv(kRunVariable)) {
    const char *fd = std::getenv(kTimesVariable);
    if (!fd || !bench::Initialize(argc, argv)) return 1;
    for (const Restricted &r : kRestricted) {
      if (std::strcmp(r.name, run) == 0) RegisterRestricted(r, true);
    }
    bench::RunAll();
    SendTimes(std::atoi(fd));
    standin::Host::Get().Reset();
    return 0;
  }
  if (!bench::Initialize(argc, argv)) return 1;
  RegisterCalls();
  RegisterRuns();
  SizeReads();
  for (const Restricted &r : kRestricted) RegisterRestricted(r, false);
  for (const Restricted &r : kRestricted) RunRestricted(r, argv);
  std::printf("\nwidest glibc:\n");
  bench::RunAll();
  Summarize();
  standin::Host::Get().Reset();
  return 0;
}
