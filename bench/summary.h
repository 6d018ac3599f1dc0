// What the bit benchmarks' summaries stand on: Google Benchmark run with
// medians of five repetitions interleaved in random order (unless the
// command line says otherwise), and the median CPU time of each benchmark,
// kept by name for the summary printed after Google Benchmark's own table.
//
//   int main(int argc, char **argv) {
//     if (!bench::Initialize(argc, argv)) return 1;
//     RegisterAll();
//     bench::RunAll();
//     Summarize();  // reads bench::Times()
//   }
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Median (or only) CPU time per iteration of each benchmark, by name: on a
// shared machine it is steadier than wall time, and every benchmark here
// runs on one thread.
inline std::map<std::string, double> &Times() {
  static std::map<std::string, double> times;
  return times;
}

// Passes every run to the console and keeps its time in Times().
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      if (run.error_occurred) continue;
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (median || single) Times()[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Google Benchmark's set-up with medians of five unless the command line
// says otherwise. The repetitions of all benchmarks run interleaved in
// random order, so that a change in the machine's load reaches a benchmark
// and its baseline alike instead of whichever happened to run at the time.
// False when the command line holds an argument Google Benchmark does not
// know.
inline bool Initialize(int argc, char **argv) {
  static std::string repetitions = "--benchmark_repetitions=5";
  static std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
  static std::string interleaving = "--benchmark_enable_random_interleaving=true";
  std::vector<char *> args(argv, argv + argc);
  bool repetitionsGiven = false, interleavingGiven = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) repetitionsGiven = true;
    if (std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0) {
      interleavingGiven = true;
    }
  }
  if (!repetitionsGiven) {
    args.push_back(repetitions.data());
    args.push_back(aggregatesOnly.data());
  }
  if (!interleavingGiven) args.push_back(interleaving.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

// Runs every registered benchmark, keeping the times in Times().
inline void RunAll() {
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
}

}  // namespace bench
