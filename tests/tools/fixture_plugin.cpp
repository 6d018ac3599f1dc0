// A small plugin whose members take and return every type the command-line
// host converts, in shapes VHBrimtool3 does not have: strings in and out with
// their encodings, Double results, Doubles mixed with whole numbers, Int16 and
// Boolean results, a Window argument, a shared property, an instance member,
// a member name two modules share, and a member that faults.
#include <csignal>

#include "host.h"
#include "records.h"

namespace {

using host::Proc;

constexpr uint32_t kLatin1 = 0x0201;

REALstring Echo(REALstring s) { return s; }
REALstring Latin1(REALstring s) {
  (void)s;
  static const char bytes[] = "caf\xE9";
  return host::BuildStringWithEncoding(bytes, 4, kLatin1);
}
double Half(double x) { return x / 2; }
double HalfToo(double x) { return x / 2; }
double Mix(RBInteger a, double x, int32_t b, double y) { return static_cast<double>(a) + x + b + y; }
int16_t Negate16(int16_t v) { return static_cast<int16_t>(-v); }
RBBoolean Not(int32_t b) { return b ? 0 : 1; }
RBInteger Handle(REALobject window) {
  RBInteger handle = -1;
  host::GetPropValueInteger(window, "Handle", &handle);
  return handle;
}
void Fault() {
  std::raise(SIGSEGV);
}

REALstring gLabel = nullptr;
REALstring GetLabel() { return gLabel; }
void SetLabel(REALstring value) { gLabel = value; }
RBInteger InstanceOnly(REALobject self) { return self ? 1 : 0; }

REALmethodDefinition gMethods[] = {
    {Proc(&Echo), nullptr, "Echo(s as String) as String", kModuleMethodFlags, 0, nullptr},
    {Proc(&Latin1), nullptr, "Latin1(s as String) as String", kModuleMethodFlags, 0, nullptr},
    {Proc(&Half), nullptr, "Half(x as Double) as Double", kModuleMethodFlags, 0, nullptr},
    {Proc(&Mix), nullptr, "Mix(a as Integer, x as Double, b as Int32, y as Double) as Double",
     kModuleMethodFlags, 0, nullptr},
    {Proc(&Negate16), nullptr, "Negate16(v as Int16) as Int16", kModuleMethodFlags, 0, nullptr},
    {Proc(&Not), nullptr, "Not(b as Boolean) as Boolean", kModuleMethodFlags, 0, nullptr},
    {Proc(&Handle), nullptr, "Handle(w as Window) as Integer", kModuleMethodFlags, 0, nullptr},
    {Proc(&Fault), nullptr, "Fault()", kModuleMethodFlags, 0, nullptr},
};
REALmoduleDefinition gModule = host::ModuleRecord("ToolFixture", gMethods);

REALmethodDefinition gMethodsToo[] = {
    {Proc(&HalfToo), nullptr, "Half(x as Double) as Double", kModuleMethodFlags, 0, nullptr},
};
REALmoduleDefinition gModuleToo = host::ModuleRecord("ToolFixtureToo", gMethodsToo);

REALproperty gShared[] = {
    {nullptr, "Label", "String", 0, Proc(&GetLabel), Proc(&SetLabel), 0, nullptr, 0, nullptr, 0,
     nullptr},
};
REALmethodDefinition gInstanceMethods[] = {
    {Proc(&InstanceOnly), nullptr, "InstanceOnly() as Integer", 0, 0, nullptr},
};
REALclassDefinition gClass = [] {
  REALclassDefinition c = host::SharedClassRecord("FixtureClass", nullptr, gShared);
  c.methods = gInstanceMethods;
  c.methodCount = 1;
  return c;
}();

}  // namespace

void PluginEntry() {
  host::RegisterModule(&gModule);
  host::RegisterModule(&gModuleToo);
  host::RegisterClass(&gClass);
}
