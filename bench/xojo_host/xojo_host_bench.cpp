// Interactive mode's cost as a session grows, two ways, each against a
// baseline measured in the same run (repetitions interleaved in random order,
// medians):
//
// Session: the tool itself (xojo-host -i VHBrimtool3) reading a session of
// 10,000 lines and one of 100,000, every tenth line a BitSet that makes a
// MemoryBlock kept in the history, the others whole-number calls; the CPU
// time of the tool's processes (from wait4). Linear is 10; the quadratic
// re-checking of every block's guard slack after each call made it some 60.
//
// PerLine: the same BitSet line through the session in this process, in a
// session that has already made 1,000 objects and in one that has made
// 20,000 (Linux's default limit of 65,530 memory mappings allows some 30,000
// guarded blocks); medians of CPU time. Near 1 when a line costs the same
// however many objects there are.
//
//   build/release/bench/xojo_host/xojo_host_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "session.h"

extern char **environ;

namespace {

using xojohost::Session;
using xojohost::Word;

// --- Session ------------------------------------------------------------------

// A session of `lines` lines: one BitSet on new bytes in every ten.
std::string SessionFile(int64_t lines) {
  static const char *const kCycle[] = {
      "BitSet 0000 9",      "HiWord 305419896",       "LoWord 305419896", "Endian16Swap 4660",
      "BitShift 1 4",       "Endian32Swap 305419896", "HiWord -1",        "LoWord -1",
      "Endian32Swap 1",     "BitShift 255 -4",
  };
  std::string path = "/tmp/vh-xojo-host-bench-" + std::to_string(getpid()) + "-" +
                     std::to_string(lines);
  std::ofstream out(path);
  for (int64_t i = 0; i < lines; ++i) out << kCycle[i % 10] << '\n';
  return path;
}

// CPU seconds the tool's processes used for the session in `input`; negative
// when it did not succeed.
double RunTool(const std::string &input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string tool = XOJO_HOST_PATH, plugin = BRIMTOOL3_PATH, timeout = "0";
  std::vector<char *> argv = {tool.data(), const_cast<char *>("--timeout"), timeout.data(),
                              const_cast<char *>("-i"), plugin.data(), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  // The tool's own usage includes its session process, which it waited for.
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void SessionOfLines(benchmark::State &state) {
  std::string input = SessionFile(state.range(0));
  for (auto _ : state) {
    double seconds = RunTool(input);
    if (seconds < 0) {
      state.SkipWithError("xojo-host failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  std::remove(input.c_str());
}
BENCHMARK(SessionOfLines)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime();

// --- PerLine ------------------------------------------------------------------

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
BENCHMARK(PerLine)->Arg(1000)->Arg(20000)->Iterations(5000);

// Medians by benchmark and argument: manual time for the tool's sessions,
// CPU time for the lines in this process.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        bool manual = run.run_name.function_name == "SessionOfLines";
        medians[run.run_name.function_name + "/" + run.run_name.args] =
            manual ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

void PrintRatio(const MedianReporter &reporter, const std::string &large,
                const std::string &small, const char *what) {
  auto l = reporter.medians.find(large), s = reporter.medians.find(small);
  if (l == reporter.medians.end() || s == reporter.medians.end() || s->second <= 0) return;
  std::printf("%s: %.2f\n", what, l->second / s->second);
}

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

  std::printf("\n");
  PrintRatio(reporter, "SessionOfLines/100000", "SessionOfLines/10000",
             "xojo-host -i, 100,000 lines / 10,000 lines (median CPU time; linear is 10, at "
             "most 13 wanted)");
  PrintRatio(reporter, "PerLine/20000", "PerLine/1000",
             "per line with 20,000 objects / with 1,000 (median CPU time)");
  return 0;
}
