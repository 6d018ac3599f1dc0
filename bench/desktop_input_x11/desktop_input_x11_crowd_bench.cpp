// VornhaldEvents from a crowd of threads on a real X server (an Xvfb the
// program starts for itself): 16 threads, each calling LeftButtonIsDown,
// RightButtonIsDown, MiddleButtonIsDown and DoubleClickTime in turn for five
// seconds, every call's time recorded; and, as the baseline measured in the
// same run, the same crowd making bare XQueryPointer requests on one
// connection shared under a plain mutex (a round trip under an unfair lock).
// One thread alone gives the round trip's own time.
//
// The last lines print, for each, calls per second, the median and the
// slowest call, and the slowest as a multiple of the median; and the
// plugin's calls per second as a share of the baseline's.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "VHBrimtool3/declarations.h"
#include "plugin_abi.h"
#include "xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kSeconds = 5.0;
constexpr int kCrowd = 16;

using ButtonFn = RBBoolean (*)();
using NumberFn = RBInteger (*)();
ButtonFn gLeft = nullptr, gRight = nullptr, gMiddle = nullptr;
NumberFn gDoubleClickTime = nullptr;
Display *gDisplay = nullptr;
std::mutex gDisplayLock;

// Each run's call times in nanoseconds, one list per thread.
std::map<std::string, std::vector<std::vector<double>>> gTimes;
std::mutex gTimesLock;

template <typename Call>
void Crowd(benchmark::State &state, const char *name, Call call) {
  std::vector<double> times;
  times.reserve(1 << 20);
  for (auto _ : state) {
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(kSeconds));
    for (unsigned i = 0;; ++i) {
      Clock::time_point start = Clock::now();
      if (start >= end) break;
      call(i);
      times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(times.size()));
  std::lock_guard<std::mutex> hold(gTimesLock);
  gTimes[name + std::to_string(state.threads())].push_back(std::move(times));
}

void PluginCall(unsigned i) {
  switch (i % 4) {
    case 0: benchmark::DoNotOptimize(gLeft()); break;
    case 1: benchmark::DoNotOptimize(gRight()); break;
    case 2: benchmark::DoNotOptimize(gMiddle()); break;
    default: benchmark::DoNotOptimize(gDoubleClickTime()); break;
  }
}

void BareQueryPointer(unsigned) {
  std::lock_guard<std::mutex> hold(gDisplayLock);
  Window r = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  benchmark::DoNotOptimize(
      XQueryPointer(gDisplay, DefaultRootWindow(gDisplay), &r, &child, &x, &y, &wx, &wy, &mask));
}

void Plugin(benchmark::State &state) { Crowd(state, "plugin/", &PluginCall); }
void UnfairLock(benchmark::State &state) { Crowd(state, "unfair lock/", &BareQueryPointer); }
BENCHMARK(Plugin)->Threads(1)->Threads(kCrowd)->Iterations(1)->UseRealTime();
BENCHMARK(UnfairLock)->Threads(kCrowd)->Iterations(1)->UseRealTime();

struct Figures {
  double perSecond = 0, median = 0, worst = 0;
};

Figures Summarize(const std::vector<std::vector<double>> &threads) {
  std::vector<double> all;
  for (const auto &t : threads) all.insert(all.end(), t.begin(), t.end());
  Figures f;
  if (all.empty()) return f;
  std::sort(all.begin(), all.end());
  f.perSecond = static_cast<double>(all.size()) / kSeconds;
  f.median = all[all.size() / 2];
  f.worst = all.back();
  return f;
}

}  // namespace

int main(int argc, char **argv) {
  bench::OnXvfb world;
  if (!world.Ready()) return 1;
  gDisplay = world.display();
  gLeft = world.Events<ButtonFn>(vh3::kLeftButtonIsDown);
  gRight = world.Events<ButtonFn>(vh3::kRightButtonIsDown);
  gMiddle = world.Events<ButtonFn>(vh3::kMiddleButtonIsDown);
  gDoubleClickTime = world.Events<NumberFn>(vh3::kDoubleClickTime);
  if (!gLeft || !gRight || !gMiddle || !gDoubleClickTime) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  printf("\n%-22s %12s %12s %12s %10s\n", "", "calls/s", "median us", "slowest ms",
         "slowest/median");
  std::map<std::string, Figures> figures;
  for (const auto &run : gTimes) {
    Figures f = Summarize(run.second);
    figures[run.first] = f;
    printf("%-22s %12.0f %12.1f %12.2f %10.1f\n", run.first.c_str(), f.perSecond,
           f.median / 1e3, f.worst / 1e6, f.median > 0 ? f.worst / f.median : 0);
  }
  const std::string crowd = std::to_string(kCrowd);
  const Figures &plugin16 = figures["plugin/" + crowd], &unfair = figures["unfair lock/" + crowd];
  if (plugin16.perSecond > 0 && unfair.perSecond > 0) {
    printf("\n%d threads: the plugin's slowest call is %.1f x its median (target: at most 50) "
           "and %.1f ms (target: at most 100); its calls/s are %.2f of the unfair lock's\n",
           kCrowd, plugin16.worst / plugin16.median, plugin16.worst / 1e6,
           plugin16.perSecond / unfair.perSecond);
  }
  return 0;
}
