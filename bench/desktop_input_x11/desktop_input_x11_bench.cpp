// LeftButtonIsDown as the host calls it, on an Xvfb of the program's own,
// against one XQueryPointer on a connection kept open (the request the
// method makes), and the cost of opening and closing a connection to the
// same server (what every call cost when no connection was kept).
//
// The last lines print calls per second and the method's cost as a share
// of the bare request's.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VHBrimtool3/declarations.h"
#include "plugin_abi.h"
#include "xvfb.h"

namespace {

using ButtonFn = RBBoolean (*)();
ButtonFn gLeft = nullptr;
Display *gDisplay = nullptr;

void LeftButtonIsDown(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(gLeft());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LeftButtonIsDown)->MinTime(1.0)->UseRealTime();

void BareQueryPointer(benchmark::State &state) {
  Window root = DefaultRootWindow(gDisplay);
  for (auto _ : state) {
    Window r = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    benchmark::DoNotOptimize(XQueryPointer(gDisplay, root, &r, &child, &x, &y, &wx, &wy, &mask));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareQueryPointer)->MinTime(1.0)->UseRealTime();

void OpenAndCloseConnection(benchmark::State &state) {
  for (auto _ : state) {
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
      state.SkipWithError("XOpenDisplay failed");
      break;
    }
    XCloseDisplay(d);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(OpenAndCloseConnection)->MinTime(1.0)->UseRealTime();

class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end()) rates[run.run_name.function_name] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char **argv) {
  bench::OnXvfb world;
  if (!world.Ready()) return 1;
  gDisplay = world.display();
  gLeft = world.Events<ButtonFn>(vh3::kLeftButtonIsDown);
  if (!gLeft) return 1;
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  double left = reporter.rates["LeftButtonIsDown"], bare = reporter.rates["BareQueryPointer"],
         open = reporter.rates["OpenAndCloseConnection"];
  if (left <= 0 || bare <= 0) return 0;
  printf("\nLeftButtonIsDown: %.0f calls/s (target: at least 5000)\n", left);
  printf("bare XQueryPointer: %.0f/s; LeftButtonIsDown costs %.2f of it\n", bare, bare / left);
  if (open > 0) printf("opening and closing a connection: %.2f ms\n", 1000.0 / open);
  return 0;
}
