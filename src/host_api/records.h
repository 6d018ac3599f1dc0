// Building the registration records every deliverable hands the host: only
// the members a plugin fills are set, every other member is zero. Each row
// of a table is one call (Method, SharedProperty); each record takes its
// tables as arrays and counts them itself.
#pragma once

#include "plugin_abi.h"

namespace host {

// A registered function, stored untyped in a record.
template <typename Fn>
REALproc Proc(Fn fn) {
  return reinterpret_cast<REALproc>(fn);
}

// One method row: the function, its declaration line and flags; no setter
// and no attributes.
template <typename Fn>
REALmethodDefinition Method(Fn fn, const char *declaration, uint32_t flags = 0) {
  return REALmethodDefinition{Proc(fn), nullptr, declaration, flags, 0, nullptr};
}

// One shared property row: no group, flags 0, the getter and setter; no
// parameter, editor, enumeration or attributes.
template <typename Getter, typename Setter>
REALproperty SharedProperty(const char *name, const char *type, Getter getter, Setter setter) {
  return REALproperty{nullptr, name, type, 0, Proc(getter), Proc(setter),
                      0,       nullptr, 0,    nullptr, 0,      nullptr};
}

// A module record: version 13, name and methods; every later member empty.
template <size_t N>
constexpr REALmoduleDefinition ModuleRecord(const char *name, REALmethodDefinition (&methods)[N]) {
  REALmoduleDefinition module{};
  module.version = kPluginVersion;
  module.name = name;
  module.methods = methods;
  module.methodCount = N;
  return module;
}

// A class whose members are all shared: version 13, no superclass, 4 bytes
// of (unused) instance data, flags 0; instance members, events and constants
// empty. `interfaces` may be null (no list at all) or "" (the empty list).
// The shared properties, the shared methods or both follow as arrays.
constexpr REALclassDefinition SharedClassRecord(const char *name, const char *interfaces) {
  REALclassDefinition cls{};
  cls.version = kPluginVersion;
  cls.name = name;
  cls.dataSize = 4;
  cls.interfaces = interfaces;
  return cls;
}

template <size_t M>
constexpr REALclassDefinition SharedClassRecord(const char *name, const char *interfaces,
                                                REALmethodDefinition (&sharedMethods)[M]) {
  REALclassDefinition cls = SharedClassRecord(name, interfaces);
  cls.sharedMethods = sharedMethods;
  cls.sharedMethodCount = M;
  return cls;
}

template <size_t P>
constexpr REALclassDefinition SharedClassRecord(const char *name, const char *interfaces,
                                                REALproperty (&sharedProperties)[P]) {
  REALclassDefinition cls = SharedClassRecord(name, interfaces);
  cls.sharedProperties = sharedProperties;
  cls.sharedPropertyCount = P;
  return cls;
}

template <size_t P, size_t M>
constexpr REALclassDefinition SharedClassRecord(const char *name, const char *interfaces,
                                                REALproperty (&sharedProperties)[P],
                                                REALmethodDefinition (&sharedMethods)[M]) {
  REALclassDefinition cls = SharedClassRecord(name, interfaces, sharedProperties);
  cls.sharedMethods = sharedMethods;
  cls.sharedMethodCount = M;
  return cls;
}

}  // namespace host
