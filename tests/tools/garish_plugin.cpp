// A plugin whose texts hold what a terminal acts on: a module name with an
// escape sequence, a bell, a byte that is not UTF-8 and a line end followed
// by a forged line; a declaration with the same; and a call that asks the
// host's resolver for an entry named so, which --trace shows.
#include "host.h"
#include "records.h"

namespace {

using host::Proc;

constexpr const char *kGarish = "\x1B[2J\x07\xFF\nhost: forged";

int32_t Ask() {
  host::HCallResolver(kGarish);
  return 1;
}
int32_t Plain() { return 2; }

REALmethodDefinition gMethods[] = {
    {Proc(&Ask), nullptr, "Ask() as Int32", kModuleMethodFlags, 0, nullptr},
    {Proc(&Plain), nullptr, "Plain\x1B]0;title\x07() as Int32\r\nforged", kModuleMethodFlags, 0,
     nullptr},
};
REALmoduleDefinition gModule = host::ModuleRecord("Garish\x1B[31m\x07\xFF\nmodule Forged", gMethods);

}  // namespace

void PluginEntry() { host::RegisterModule(&gModule); }
