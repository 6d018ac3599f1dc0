// GenerateGUID, GenerateGUIDv7 and GenerateGUIDv4 as the host calls them,
// with the host's string building left out (the resolver's REALBuildString
// only hands back a token). GenerateGUID against the cap: at most ten GUIDs
// per microsecond reading, so ten times the number of distinct microseconds
// gettimeofday shows per second, measured here; the other two against
// GenerateGUID, measured in the same run.
//
// The last lines print each form's throughput as a share of the cap, and each
// new generator's as a multiple of GenerateGUID's in the same form.
#include <benchmark/benchmark.h>
#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "VHBrimtoolLinux/declarations.h"
#include "plugin_abi.h"
#include "standin_host.h"

namespace {

using GenerateGUIDFn = REALstring (*)(int32_t);

GenerateGUIDFn gGenerate = nullptr;
GenerateGUIDFn gGenerateV7 = nullptr;
GenerateGUIDFn gGenerateV4 = nullptr;
char gToken;

void Announce(int) {}
void RegisterModule(REALmoduleDefinition *module) {
  for (size_t i = 0; i < module->methodCount; ++i) {
    const char *line = module->methods[i].declaration;
    auto fn = reinterpret_cast<GenerateGUIDFn>(module->methods[i].function);
    if (std::strcmp(line, vhlinux::kGenerateGUID) == 0) gGenerate = fn;
    if (std::strcmp(line, vhlinux::kGenerateGUIDv7) == 0) gGenerateV7 = fn;
    if (std::strcmp(line, vhlinux::kGenerateGUIDv4) == 0) gGenerateV4 = fn;
  }
}
REALstring BuildString(const char *bytes, int count) {
  benchmark::DoNotOptimize(bytes);
  benchmark::DoNotOptimize(count);
  return reinterpret_cast<REALstring>(&gToken);
}
void *Resolve(const char *name) {
  if (std::strcmp(name, "RegisterPluginVersion") == 0) return reinterpret_cast<void *>(&Announce);
  if (std::strcmp(name, "PluginRegisterModule") == 0)
    return reinterpret_cast<void *>(&RegisterModule);
  if (std::strcmp(name, "REALBuildString") == 0) return reinterpret_cast<void *>(&BuildString);
  return nullptr;
}

long Microsecond() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<long>(now.tv_sec) * 1000000 + now.tv_usec;
}

// One iteration: wait for the next microsecond the clock shows; ten GUIDs' worth.
void ClockCap(benchmark::State &state) {
  long last = Microsecond();
  for (auto _ : state) {
    long now;
    while ((now = Microsecond()) == last) {
    }
    last = now;
  }
  state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(ClockCap)->MinTime(1.0)->UseRealTime();

void GenerateGUID(benchmark::State &state) {
  const auto formated = static_cast<int32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(gGenerate(formated));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GenerateGUID)->Arg(1)->Arg(0)->MinTime(1.0)->UseRealTime();

void GenerateGUIDv7(benchmark::State &state) {
  const auto formated = static_cast<int32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(gGenerateV7(formated));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GenerateGUIDv7)->Arg(1)->Arg(0)->MinTime(1.0)->UseRealTime();

void GenerateGUIDv4(benchmark::State &state) {
  const auto formated = static_cast<int32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(gGenerateV4(formated));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GenerateGUIDv4)->Arg(1)->Arg(0)->MinTime(1.0)->UseRealTime();

// Passes every run to the console and keeps items per second by name.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end()) rates[run.run_name.str()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char **argv) {
  standin::PluginLibrary plugin(standin::PluginPath("VHBrimtoolLinux"));
  if (!plugin.Loaded() || !plugin.Main(&Resolve) || !gGenerate || !gGenerateV7 || !gGenerateV4) {
    std::fprintf(stderr, "cannot load VHBrimtoolLinux: %s\n", plugin.Error().c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // Rates per wall-clock second: the cap is a wall-clock rate.
  const double cap = reporter.rates["ClockCap/min_time:1.000/real_time"];
  if (cap <= 0) return 0;
  std::printf("\ncap (10 per microsecond shown): %.2f M/s\n", cap / 1e6);
  for (const char *form : {"1", "0"}) {
    const std::string suffix = std::string("/") + form + "/min_time:1.000/real_time";
    const double v1 = reporter.rates["GenerateGUID" + suffix];
    if (v1 <= 0) continue;
    std::printf("%-42s %.2f M/s = %.2f of the cap (target: at least 0.90)\n",
                ("GenerateGUID" + suffix).c_str(), v1 / 1e6, v1 / cap);
    for (const char *name : {"GenerateGUIDv7", "GenerateGUIDv4"}) {
      const double rate = reporter.rates[name + suffix];
      std::printf("%-42s %.2f M/s = %.2f x GenerateGUID (target: at least 1.50)\n",
                  (name + suffix).c_str(), rate / 1e6, rate / v1);
    }
  }
  return 0;
}
