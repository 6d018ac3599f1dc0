// Interactive mode's cost per line as a session grows: the same line, a
// BitSet that makes a MemoryBlock and shows it with a history number, in a
// session that has already made 1,000 objects and in one that has made
// 100,000, measured in the same run (repetitions interleaved in random order,
// medians of CPU time). The last line prints the ratio of the two: near 1
// when every lookup of an object costs the same however many there are. With
// the stand-in host's former walk through its objects it was about 20 (190
// microseconds a line at 100,000 objects against 9 at 1,000).
//
//   build/release/bench/xojo_host/xojo_host_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "session.h"

namespace {

using xojohost::Session;
using xojohost::Word;

const std::vector<Word> kLine = {{"BitSet", false}, {"00 00", false}, {"9", false}};

bool Run(Session &session, std::vector<std::string> *lines) {
  std::string why;
  lines->clear();
  bool ok = session.Call(kLine, lines, &why);
  if (!ok) std::fprintf(stderr, "BitSet failed: %s\n", why.c_str());
  return ok;
}

void PerLine(benchmark::State &state) {
  // One stand-in host per process: each repetition loads the plugin afresh.
  Session session;
  std::string why;
  if (!session.Load("VHBrimtool3", &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  session.SetKeepHistory(true);
  std::vector<std::string> lines;
  for (int64_t i = 0; i < state.range(0); ++i) {
    if (!Run(session, &lines)) {
      state.SkipWithError("BitSet failed");
      return;
    }
  }
  for (auto _ : state) {
    Run(session, &lines);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(PerLine)->Arg(1000)->Arg(100000)->Iterations(5000);

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[run.run_name.args] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char **argv) {
  // Five repetitions, interleaved, unless the command line says otherwise.
  std::vector<char *> args(argv, argv + argc);
  bool repetitionsGiven = false, interleavingGiven = false;
  for (int i = 1; i < argc; ++i) {
    repetitionsGiven |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    interleavingGiven |= std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
  }
  std::string repetitions = "--benchmark_repetitions=5";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  if (!repetitionsGiven) args.push_back(repetitions.data());
  if (!interleavingGiven) args.push_back(interleaving.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto small = reporter.medians.find("1000"), large = reporter.medians.find("100000");
  if (small == reporter.medians.end() || large == reporter.medians.end() || small->second <= 0) {
    return 0;
  }
  std::printf("\nper line with 100,000 objects / with 1,000 (median CPU time): %.2f\n",
              large->second / small->second);
  return 0;
}
