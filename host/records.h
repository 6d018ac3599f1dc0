// Building the registration records every deliverable hands the host: only
// the members a plugin fills are set, every other member is zero.
#pragma once

#include "plugin_abi.h"

namespace host {

// A registered function, stored untyped in a record.
template <typename Fn>
REALproc Proc(Fn fn) {
  return reinterpret_cast<REALproc>(fn);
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
// of (unused) instance data, flags 0; instance members, events and constants empty.
constexpr REALclassDefinition SharedClassRecord(const char *name, const char *interfaces,
                                                REALproperty *sharedProperties,
                                                size_t sharedPropertyCount,
                                                REALmethodDefinition *sharedMethods,
                                                size_t sharedMethodCount) {
  REALclassDefinition cls{};
  cls.version = kPluginVersion;
  cls.name = name;
  cls.dataSize = 4;
  cls.interfaces = interfaces;
  cls.sharedProperties = sharedProperties;
  cls.sharedPropertyCount = sharedPropertyCount;
  cls.sharedMethods = sharedMethods;
  cls.sharedMethodCount = sharedMethodCount;
  return cls;
}

}  // namespace host
