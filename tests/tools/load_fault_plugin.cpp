// A plugin that fails while it is being loaded or started, built once per
// way (VH_LOAD_FAULT): 1 a static constructor that faults, 2 a static
// constructor that never returns, 3 REALPluginMain aborts, 4 REALPluginMain
// throws a C++ exception.
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "host.h"
#include "records.h"

namespace {

[[maybe_unused]] void Never() {
  volatile unsigned long n = 0;
  for (;;) n = n + 1;
}

struct AtLoad {
  AtLoad() {
#if VH_LOAD_FAULT == 1
    std::raise(SIGSEGV);
#elif VH_LOAD_FAULT == 2
    Never();
#endif
  }
} gAtLoad;

void Nothing() {}
REALmethodDefinition gMethods[] = {
    {host::Proc(&Nothing), nullptr, "Nothing()", kModuleMethodFlags, 0, nullptr},
};
REALmoduleDefinition gModule = host::ModuleRecord("LoadFault", gMethods);

}  // namespace

// Read at run time, so that the registration after the failure (and the
// host code it needs, REALPluginMain included) stays in the library.
volatile bool gFail = true;

void PluginEntry() {
#if VH_LOAD_FAULT == 3
  if (gFail) std::abort();
#elif VH_LOAD_FAULT == 4
  if (gFail) throw std::logic_error("no start today");
#endif
  host::RegisterModule(&gModule);
}
