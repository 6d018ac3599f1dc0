// A plugin whose members end the process they run in, each its own way:
// abort(), C++ exceptions nobody in the plugin catches, exit() and _exit(),
// a loop that never returns, and unbounded recursion.
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "host.h"
#include "records.h"

namespace {

using host::Proc;

void Abort() { std::abort(); }
void Throw() { throw std::runtime_error("the plugin gave up"); }
void ThrowInt() { throw 42; }
void Exit(int32_t status) { std::exit(status); }
void QuickExit(int32_t status) { _exit(status); }
void Spin() {
  volatile unsigned long n = 0;
  for (;;) n = n + 1;
}
RBInteger Recurse(RBInteger depth) {
  if (depth < 0) return 0;  // never: the stack ends long before
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}

REALmethodDefinition gMethods[] = {
    {Proc(&Abort), nullptr, "Abort()", kModuleMethodFlags, 0, nullptr},
    {Proc(&Throw), nullptr, "Throw()", kModuleMethodFlags, 0, nullptr},
    {Proc(&ThrowInt), nullptr, "ThrowInt()", kModuleMethodFlags, 0, nullptr},
    {Proc(&Exit), nullptr, "Exit(status as Int32)", kModuleMethodFlags, 0, nullptr},
    {Proc(&QuickExit), nullptr, "QuickExit(status as Int32)", kModuleMethodFlags, 0, nullptr},
    {Proc(&Spin), nullptr, "Spin()", kModuleMethodFlags, 0, nullptr},
    {Proc(&Recurse), nullptr, "Recurse(depth as Integer) as Integer", kModuleMethodFlags, 0, nullptr},
};
REALmoduleDefinition gModule = host::ModuleRecord("Hostile", gMethods);

}  // namespace

void PluginEntry() { host::RegisterModule(&gModule); }
