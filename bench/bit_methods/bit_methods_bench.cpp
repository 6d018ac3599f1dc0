// What keeping within a block costs each call of the bit methods: the
// plugin's methods (VHBrimtool3 loaded into the stand-in host, its log off)
// against the unchecked path measured in the same run, which is what the
// methods did before they read a block's size: the data address through
// the block's conversion method, then the same bit work. The difference is
// the "Size" read per block and the exact range test.
//
//   build/release/bench/bit_methods/bit_methods_bench
//
// Repetitions default to 5 (medians), interleaved in random order; Google
// Benchmark's own flags still apply. The stand-in answers a property read
// with a short search of its objects; the real host's cost for that read is
// its own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bit_numbering.h"
#include "bit_runs.h"
#include "standin_host.h"
#include "summary.h"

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
    q.set = host.FunctionAs<SetFn>(kModule, "BitSet(extends data as MemoryBlock,bit as Integer)");
    q.tstAt = host.FunctionAs<TstAtFn>(
        kModule,
        "BitTst(extends data as MemoryBlock,byteOffset as Integer, bit as Integer) as Boolean");
    q.copy = host.FunctionAs<CopyFn>(
        kModule,
        "CopyBitsTo(extends src as MemoryBlock,srcByteOffset as Integer, srcBitOffset as "
        "Integer, dest as MemoryBlock,dstByteOffset as Integer, dstBitOffset as "
        "Integer,bitCount as Integer)");
    q.compare = host.FunctionAs<CompareFn>(
        kModule,
        "CompareBits(extends blockA as MemoryBlock,byteOffsetA as Integer, bitOffsetA as "
        "Integer, blockB as MemoryBlock,byteOffsetB as Integer, bitOffsetB as Integer,bitCount "
        "as Integer) as Boolean");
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


struct Pair {
  std::string name;  // "checked/<name>" and "unchecked/<name>"
};
std::vector<Pair> gPairs;

template <typename Checked, typename Unchecked>
void AddPair(const std::string &name, Checked checked, Unchecked unchecked) {
  benchmark::RegisterBenchmark(("checked/" + name).c_str(), [=](benchmark::State &s) {
    Plugin &p = Loaded();
    for (auto _ : s) checked(p);
  });
  benchmark::RegisterBenchmark(("unchecked/" + name).c_str(), [=](benchmark::State &s) {
    Plugin &p = Loaded();
    gConvert = p.convert;
    for (auto _ : s) unchecked(p);
  });
  gPairs.push_back({name});
}

void RegisterAll() {
  AddPair(
      "BitSet", [](Plugin &p) { p.set(p.a, 12345); },
      [](Plugin &p) { UncheckedSet(p.a, 12345); });
  AddPair(
      "BitTst_offset",
      [](Plugin &p) { benchmark::DoNotOptimize(p.tstAt(p.a, 100, 5)); },
      [](Plugin &p) { benchmark::DoNotOptimize(UncheckedTstAt(p.a, 100, 5)); });
  for (RBInteger count : {RBInteger(8), RBInteger(64 * 8), RBInteger(4096 * 8)}) {
    const std::string n = std::to_string(count) + "bits";
    AddPair(
        "CopyBitsTo_3to5/" + n,
        [count](Plugin &p) {
          p.copy(p.a, 1, 3, p.b, 2, 5, count);
          benchmark::ClobberMemory();
        },
        [count](Plugin &p) {
          UncheckedCopy(p.a, 1, 3, p.b, 2, 5, count);
          benchmark::ClobberMemory();
        });
    AddPair(
        "CompareBits_0and0/" + n,
        [count](Plugin &p) { benchmark::DoNotOptimize(p.compare(p.a, 0, 0, p.b, 0, 0, count)); },
        [count](Plugin &p) {
          benchmark::DoNotOptimize(UncheckedCompare(p.a, 0, 0, p.b, 0, 0, count));
        });
  }
}

// The stand-in's part of the added cost: one "Size" read through its entry.
void SizeRead(benchmark::State &s) {
  Plugin &p = Loaded();
  auto read = reinterpret_cast<REALGetPropValueIntegerFn>(
      standin::Host::Resolve("REALGetPropValueInteger"));
  for (auto _ : s) {
    RBInteger size = 0;
    benchmark::DoNotOptimize(read(p.a, "Size", &size));
    benchmark::DoNotOptimize(size);
  }
}

void Summarize() {
  auto sizeRead = bench::Times().find("size_read");
  if (sizeRead != bench::Times().end()) {
    std::printf("\nOne \"Size\" read from the stand-in host alone: %.2f ns\n", sizeRead->second);
  }
  std::printf("\nSummary (median CPU time per call; ratio = unchecked time / checked time)\n");
  std::printf("%-28s %12s %12s %8s %12s\n", "call", "checked", "unchecked", "ratio", "added");
  for (const Pair &pair : gPairs) {
    auto checked = bench::Times().find("checked/" + pair.name);
    auto unchecked = bench::Times().find("unchecked/" + pair.name);
    if (checked == bench::Times().end() || unchecked == bench::Times().end()) continue;
    std::printf("%-28s %9.2f ns %9.2f ns %8.2f %9.2f ns\n", pair.name.c_str(), checked->second,
                unchecked->second, unchecked->second / checked->second,
                checked->second - unchecked->second);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (!bench::Initialize(argc, argv)) return 1;
  RegisterAll();
  benchmark::RegisterBenchmark("size_read", SizeRead);
  bench::RunAll();
  Summarize();
  standin::Host::Get().Reset();
  return 0;
}
