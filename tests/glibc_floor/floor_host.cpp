// floor_host: a Linux plugin started on an older glibc than the build's.
//
//   floor_host [--glibc VERSION] [--ethernet "A,B,..."] PLUGIN CATALOGUE
//
// Loads PLUGIN as the host does (dlopen, REALPluginMain with a resolver),
// describes what it registered in the catalogue tests' text (see
// stand-ins/host/catalogue.h) and compares it with CATALOGUE
// (tests/catalogues/<plugin>.txt). Then, by what the plugin registered:
// VornhaldGUIDUtilities makes GUIDs of both forms (and the exported UUID
// routines one), VornhaldEthernetUtilities reads the machine's addresses
// (exactly those of --ethernet, in order, when given), VornhaldBitwiseModule
// swaps a word and VornhaldEvents answers neutrally (no X library here).
// --glibc: the process must run on that glibc. Prints "ok:" or "FAIL:"
// lines; exits 0 when nothing failed.
//
// The program itself must load on that older glibc: it is built to the same
// floor as the plugins (src/platform/glibc_floor.h, checked by
// tests/binaries/elf/check_glibc_floor.sh), and uses C's library alone (no
// C++ library, no static constructors), so it needs nothing of libstdc++.
// The stand-in host has far more, and needs a newer C++ library than old
// systems have; this is the smallest host that registers and calls.
#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "plugin_abi.h"

// glibc 2.34's start files call __libc_start_main@GLIBC_2.34, which older
// glibc lacks; the program is linked with --wrap=__libc_start_main and
// starts through the machine's first version, which every glibc has. (That
// one runs the program's own constructors only when handed an init
// function, which 2.34's start files no longer pass: the program has none.)
extern "C" {
typedef int (*MainFn)(int, char **, char **);
int vh_first_libc_start_main(MainFn main, int argc, char **argv, void (*init)(void),
                             void (*fini)(void), void (*rtld_fini)(void), void *stack_end);
__asm__(".symver vh_first_libc_start_main, __libc_start_main@" VH_GLIBC_FIRST_VERSION);
int __wrap___libc_start_main(MainFn main, int argc, char **argv, void (*init)(void),
                             void (*fini)(void), void (*rtld_fini)(void), void *stack_end) {
  return vh_first_libc_start_main(main, argc, argv, init, fini, rtld_fini, stack_end);
}
}

// A string the plugin built: its bytes, kept until the program ends.
struct REALstringStruct {
  int length;
  char bytes[64];
};

namespace {

int gFailures = 0;

void Check(bool ok, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Check(bool ok, const char *format, ...) {
  va_list args;
  va_start(args, format);
  fputs(ok ? "ok: " : "FAIL: ", stdout);
  vprintf(format, args);
  fputc('\n', stdout);
  va_end(args);
  if (!ok) ++gFailures;
}

// --- Text ------------------------------------------------------------------

// The catalogue text, appended to as the plugin registers.
char gText[1 << 16];
size_t gTextLength = 0;

void Append(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Append(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsnprintf(gText + gTextLength, sizeof gText - gTextLength, format, args);
  va_end(args);
  if (n < 0 || static_cast<size_t>(n) >= sizeof gText - gTextLength) {
    fputs("FAIL: the catalogue text is longer than this program holds\n", stdout);
    exit(1);
  }
  gTextLength += static_cast<size_t>(n);
}

void AppendQuoted(const char *text) {
  if (!text) {
    Append("null");
    return;
  }
  Append("\"");
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; ++c) {
    if (*c == '"' || *c == '\\') {
      Append("\\%c", *c);
    } else if (*c < 0x20 || *c >= 0x7F) {
      Append("\\x%02X", *c);
    } else {
      Append("%c", *c);
    }
  }
  Append("\"");
}

const char *Set(const void *pointer) { return pointer ? "set" : "null"; }
const char *Set(REALproc function) { return function ? "set" : "null"; }

void AppendTable(const char *name, size_t count, const void *pointer) {
  Append("%s %zu %s", name, count, Set(pointer));
}

// A record's tables, "name count set|null" each: the first `perLine` on one
// indented line, the rest on a second.
struct Table {
  const char *name;
  size_t count;
  const void *pointer;
};

template <size_t N>
void AppendTableLines(const Table (&tables)[N], size_t perLine) {
  for (size_t i = 0; i < N; ++i) {
    Append(i == 0 || i == perLine ? "  " : ", ");
    AppendTable(tables[i].name, tables[i].count, tables[i].pointer);
    if (i + 1 == perLine || i + 1 == N) Append("\n");
  }
}

void AppendMethods(const char *kind, const REALmethodDefinition *m, size_t count) {
  for (size_t i = 0; m && i < count; ++i) {
    Append("  %s ", kind);
    AppendQuoted(m[i].declaration);
    Append("\n    function %s, setter %s, flags 0x%X, ", Set(m[i].function),
           Set(m[i].setterFunction), static_cast<unsigned>(m[i].mFlags));
    AppendTable("attributes", m[i].attributeCount, m[i].attributes);
    Append("\n");
  }
}

void AppendProperties(const char *kind, const REALproperty *p, size_t count) {
  for (size_t i = 0; p && i < count; ++i) {
    Append("  %s ", kind);
    AppendQuoted(p[i].name);
    Append(" type ");
    AppendQuoted(p[i].type);
    Append(" group ");
    AppendQuoted(p[i].group);
    Append("\n    getter %s, setter %s, flags 0x%X, param %d, editor %s, ", Set(p[i].getter),
           Set(p[i].setter), static_cast<unsigned>(p[i].flags), static_cast<int>(p[i].param),
           Set(p[i].editor));
    AppendTable("enums", p[i].enumCount, p[i].enumEntries);
    Append(", ");
    AppendTable("attributes", p[i].attributeCount, p[i].attributes);
    Append("\n");
  }
}

// --- The host's entries ----------------------------------------------------

// What the plugin registered, for the calls after the catalogue.
constexpr int kMaxOwners = 16;
const REALmoduleDefinition *gModules[kMaxOwners];
int gModuleCount = 0;
const REALclassDefinition *gClasses[kMaxOwners];
int gClassCount = 0;

void RegisterPluginVersion(int version) { Append("plugin version %d\n", version); }

void RegisterModule(REALmoduleDefinition *m) {
  if (!m) {
    Append("module null\n");
    return;
  }
  if (gModuleCount < kMaxOwners) gModules[gModuleCount++] = m;
  Append("module ");
  AppendQuoted(m->name);
  Append("\n  version %u\n", static_cast<unsigned>(m->version));
  const Table tables[] = {
      {"methods", m->methodCount, m->methods},
      {"properties", m->propertyCount, m->properties},
      {"constants", m->constantCount, m->constants},
      {"structures", m->structureCount, m->structures},
      {"enums", m->enumCount, m->enums},
      {"attributes", m->attributeCount, m->attributes},
      {"delegates", m->delegateCount, m->delegates},
      {"classes", m->classCount, m->classes},
      {"interfaces", m->interfaceCount, m->interfaces},
      {"modules", m->moduleCount, m->modules},
      {"controls", m->controlCount, m->controls},
  };
  AppendTableLines(tables, 5);
  AppendMethods("method", m->methods, m->methodCount);
  AppendProperties("property", m->properties, m->propertyCount);
}

void RegisterClass(REALclassDefinition *c) {
  if (!c) {
    Append("class null\n");
    return;
  }
  if (gClassCount < kMaxOwners) gClasses[gClassCount++] = c;
  Append("class ");
  AppendQuoted(c->name);
  Append("\n  version %u, superclass ", static_cast<unsigned>(c->version));
  AppendQuoted(c->superName);
  Append(", data size %zu, for system use %ld, flags 0x%X\n  constructor %s, destructor %s, "
         "interfaces ",
         c->dataSize, static_cast<long>(c->forSystemUse), static_cast<unsigned>(c->mFlags),
         Set(c->constructor), Set(c->destructor));
  AppendQuoted(c->interfaces);
  Append("\n");
  const Table tables[] = {
      {"properties", c->propertyCount, c->properties},
      {"methods", c->methodCount, c->methods},
      {"shared properties", c->sharedPropertyCount, c->sharedProperties},
      {"shared methods", c->sharedMethodCount, c->sharedMethods},
      {"events", c->eventCount, c->events},
      {"event instances", c->eventInstanceCount, c->eventInstances},
      {"attributes", c->attributeCount, c->attributes},
      {"constants", c->constantCount, c->constants},
      {"delegates", c->delegateCount, c->delegates},
      {"enums", c->enumCount, c->enums},
  };
  AppendTableLines(tables, 4);
  AppendProperties("property", c->properties, c->propertyCount);
  AppendMethods("method", c->methods, c->methodCount);
  AppendProperties("shared property", c->sharedProperties, c->sharedPropertyCount);
  AppendMethods("shared method", c->sharedMethods, c->sharedMethodCount);
}

REALstringStruct gStrings[512];
int gStringCount = 0;

REALstring BuildString(const char *bytes, int count) {
  if (gStringCount == 512 || count < 0 || count >= 64) return nullptr;
  REALstring s = &gStrings[gStringCount++];
  s->length = count;
  memcpy(s->bytes, bytes, static_cast<size_t>(count));
  s->bytes[count] = '\0';
  return s;
}

// The entries this host has; every other name gets null, which the plugins
// handle (the methods that would need one answer neutrally).
void *Resolve(const char *name) {
  struct Entry {
    const char *name;
    void *function;
  };
  // (Not static: built on each call, it needs no guard from the C++ library.)
  const Entry entries[] = {
      {"RegisterPluginVersion", reinterpret_cast<void *>(&RegisterPluginVersion)},
      {"PluginRegisterModule", reinterpret_cast<void *>(&RegisterModule)},
      {"PluginRegisterClass", reinterpret_cast<void *>(&RegisterClass)},
      {"REALBuildString", reinterpret_cast<void *>(&BuildString)},
  };
  for (const Entry &e : entries) {
    if (strcmp(e.name, name) == 0) return e.function;
  }
  return nullptr;
}

// --- Finding and calling what was registered --------------------------------

REALproc Method(const REALmethodDefinition *m, size_t count, const char *declaration) {
  for (size_t i = 0; m && i < count; ++i) {
    if (m[i].declaration && strcmp(m[i].declaration, declaration) == 0) return m[i].function;
  }
  return nullptr;
}

const REALmoduleDefinition *Module(const char *name) {
  for (int i = 0; i < gModuleCount; ++i) {
    if (gModules[i]->name && strcmp(gModules[i]->name, name) == 0) return gModules[i];
  }
  return nullptr;
}

const REALclassDefinition *Class(const char *name) {
  for (int i = 0; i < gClassCount; ++i) {
    if (gClasses[i]->name && strcmp(gClasses[i]->name, name) == 0) return gClasses[i];
  }
  return nullptr;
}

template <typename Fn>
Fn ModuleMethod(const REALmoduleDefinition *m, const char *declaration) {
  REALproc f = Method(m->methods, m->methodCount, declaration);
  Check(f != nullptr, "%s has \"%s\"", m->name, declaration);
  return reinterpret_cast<Fn>(f);
}

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// A time-based GUID as 32 upper-case digits: version 1, the RFC 4122 variant.
bool IsTimeGUID(const char *digits) {
  if (strlen(digits) != 32) return false;
  for (const char *c = digits; *c; ++c) {
    if (!IsUpperHex(*c)) return false;
  }
  return digits[12] == '1' && (digits[16] == '8' || digits[16] == '9');
}

void CheckGUIDs(const REALmoduleDefinition *m, void *library) {
  auto generate = ModuleMethod<REALstring (*)(int32_t)>(m, "GenerateGUID(formated as Boolean) as String");
  if (!generate) return;
  REALstring dashed = generate(1);
  bool ok = dashed && dashed->length == 36;
  char digits[40] = "";
  if (ok) {
    size_t n = 0;
    for (int i = 0; i < 36; ++i) {
      bool dash = i == 8 || i == 13 || i == 18 || i == 23;
      if (dash != (dashed->bytes[i] == '-')) ok = false;
      if (!dash) digits[n++] = dashed->bytes[i];
    }
    digits[n] = '\0';
    ok = ok && IsTimeGUID(digits);
  }
  Check(ok, "GenerateGUID(True) gives a time-based GUID with dashes: %s",
        dashed ? dashed->bytes : "nil");
  REALstring plain = generate(0);
  Check(plain && IsTimeGUID(plain->bytes), "GenerateGUID(False) gives 32 digits: %s",
        plain ? plain->bytes : "nil");
  bool distinct = plain && strcmp(plain->bytes, digits) != 0;
  for (int i = 0; distinct && i < 200; ++i) {
    REALstring next = generate(0);
    distinct = next && IsTimeGUID(next->bytes) && strcmp(next->bytes, plain->bytes) != 0 &&
               strcmp(next->bytes + 20, plain->bytes + 20) == 0;
    plain = next;
  }
  Check(distinct, "each GUID differs from the one before, all with one node");

  auto generateTime = reinterpret_cast<void (*)(unsigned char *)>(dlsym(library, "uuid_generate_time"));
  auto unparse = reinterpret_cast<void (*)(const unsigned char *, char *)>(dlsym(library, "uuid_unparse"));
  char text[37] = "";
  if (generateTime && unparse) {
    unsigned char uuid[16];
    generateTime(uuid);
    unparse(uuid, text);
  }
  Check(strlen(text) == 36 && text[14] == '1', "uuid_generate_time and uuid_unparse: %s", text);
}

// --ethernet "A,B": exactly these addresses at 1 and 2, none at 0 or 3.
void CheckEthernet(const REALmoduleDefinition *m, const char *expected) {
  auto count = ModuleMethod<RBInteger (*)()>(m, "GetEthernetAddressCount() as Integer");
  auto address = ModuleMethod<REALstring (*)(RBInteger)>(m, "GetEthernetAddress(iID as Integer) as String");
  if (!count || !address) return;
  RBInteger n = count();
  Check(n >= 0, "GetEthernetAddressCount gives %ld", static_cast<long>(n));
  for (RBInteger id = 1; id <= n; ++id) {
    REALstring a = address(id);
    bool form = a && a->length == 17;
    for (int i = 0; form && i < 17; ++i) {
      form = i % 3 == 2 ? a->bytes[i] == ' ' : IsUpperHex(a->bytes[i]);
    }
    Check(form, "GetEthernetAddress(%ld) gives %s", static_cast<long>(id), a ? a->bytes : "nil");
    if (!expected) continue;
    const char *comma = strchr(expected, ',');
    size_t length = comma ? static_cast<size_t>(comma - expected) : strlen(expected);
    Check(a && strlen(a->bytes) == length && strncmp(a->bytes, expected, length) == 0,
          "GetEthernetAddress(%ld) is the expected %.*s", static_cast<long>(id),
          static_cast<int>(length), expected);
    expected = comma ? comma + 1 : expected + length;
  }
  if (expected) {
    Check(*expected == '\0', "every expected address was counted%s%s", *expected ? "; not " : "",
          expected);
  }
  Check(address(0) == nullptr && address(n + 1) == nullptr,
        "GetEthernetAddress gives nil at 0 and at %ld", static_cast<long>(n + 1));
}

void CheckBitwise(const REALmoduleDefinition *m) {
  auto swap = ModuleMethod<int32_t (*)(int32_t)>(m, "Endian32Swap(value as Int32) as Int32");
  if (swap) Check(swap(0x12345678) == 0x78563412, "Endian32Swap(&h12345678) = &h78563412");
}

// Without the X library (none in an old system's bare root) every method
// gives the neutral answer.
void CheckEvents(const REALclassDefinition *c) {
  const char *booleans[] = {"LeftButtonIsDown as Boolean", "RightButtonIsDown as Boolean",
                            "MiddleButtonIsDown as Boolean", "CursorBlink as Boolean"};
  for (const char *declaration : booleans) {
    REALproc f = Method(c->sharedMethods, c->sharedMethodCount, declaration);
    Check(f && reinterpret_cast<RBBoolean (*)()>(f)() == 0, "VornhaldEvents.%s is False", declaration);
  }
  REALproc time = Method(c->sharedMethods, c->sharedMethodCount, "DoubleClickTime as Integer");
  Check(time && reinterpret_cast<RBInteger (*)()>(time)() == 0, "VornhaldEvents.DoubleClickTime is 0");
}

// The whole of a file, or null.
char *ReadFile(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) return nullptr;
  static char contents[1 << 16];
  size_t n = fread(contents, 1, sizeof contents - 1, f);
  fclose(f);
  contents[n] = '\0';
  return contents;
}

void CompareCatalogue(const char *path) {
  const char *golden = ReadFile(path);
  if (!golden) {
    Check(false, "%s cannot be read", path);
    return;
  }
  gText[gTextLength] = '\0';
  size_t at = 0;
  while (golden[at] && golden[at] == gText[at]) ++at;
  if (!golden[at] && !gText[at]) {
    Check(true, "registers what %s describes", path);
    return;
  }
  size_t line = 1;
  size_t start = 0;
  for (size_t i = 0; i < at; ++i) {
    if (golden[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  Check(false, "registers other records than %s; from its line %zu:\n  expected: %.120s\n  "
        "registered: %.120s", path, line, golden + start, gText + start);
}

}  // namespace

int main(int argc, char **argv) {
  const char *glibc = nullptr;
  const char *ethernet = nullptr;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    if (strcmp(argv[i], "--glibc") == 0) {
      glibc = argv[i + 1];
    } else if (strcmp(argv[i], "--ethernet") == 0) {
      ethernet = argv[i + 1];
    } else {
      break;
    }
  }
  if (argc - i != 2) {
    fputs("usage: floor_host [--glibc VERSION] [--ethernet \"A,B,...\"] PLUGIN CATALOGUE\n", stderr);
    return 2;
  }
  const char *plugin = argv[i];
  const char *catalogue = argv[i + 1];

  const char *running = gnu_get_libc_version();
  if (glibc) Check(strcmp(running, glibc) == 0, "runs on glibc %s (expected %s)", running, glibc);

  void *library = dlopen(plugin, RTLD_NOW | RTLD_LOCAL);
  const char *why = library ? "" : dlerror();
  Check(library != nullptr, "%s loads on glibc %s%s%s", plugin, running, library ? "" : ": ", why);
  if (!library) return 1;
  auto pluginMain = reinterpret_cast<void (*)(REALResolver)>(dlsym(library, "REALPluginMain"));
  Check(pluginMain != nullptr, "%s exports REALPluginMain", plugin);
  if (!pluginMain) return 1;
  pluginMain(&Resolve);
  CompareCatalogue(catalogue);

  if (const REALmoduleDefinition *m = Module("VornhaldGUIDUtilities")) CheckGUIDs(m, library);
  if (const REALmoduleDefinition *m = Module("VornhaldEthernetUtilities")) CheckEthernet(m, ethernet);
  if (const REALmoduleDefinition *m = Module("VornhaldBitwiseModule")) CheckBitwise(m);
  if (const REALclassDefinition *c = Class("VornhaldEvents")) CheckEvents(c);

  printf("floor_host: %d checks failed\n", gFailures);
  return gFailures ? 1 : 0;
}
