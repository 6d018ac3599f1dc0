// A plugin that registers 40,000 modules of one method each, Crowd0 to
// Crowd39999: the host's cataloguing of them must stay linear and outside
// the plugin's own time limit.
#include <string>
#include <vector>

#include "host.h"
#include "records.h"

namespace {

using host::Proc;

constexpr int kModules = 40000;

int32_t Get() { return kModules; }

REALmethodDefinition gMethods[] = {
    {Proc(&Get), nullptr, "Get() as Int32", kModuleMethodFlags, 0, nullptr},
};

}  // namespace

void PluginEntry() {
  static std::vector<std::string> names;
  static std::vector<REALmoduleDefinition> modules;
  names.reserve(kModules);
  modules.reserve(kModules);
  for (int i = 0; i < kModules; ++i) {
    names.push_back("Crowd" + std::to_string(i));
    modules.push_back(host::ModuleRecord(names.back().c_str(), gMethods));
  }
  for (REALmoduleDefinition &module : modules) host::RegisterModule(&module);
}
