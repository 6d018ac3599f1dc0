// The Xojo host's binary interface as the plugins see it: handle types, the
// host's integer words, the registration records (record version 13) and the
// signatures of the host entries the plugins call.
//
// The record layouts must match the host member for member; the static
// assertions at the end pin every size and offset for both word widths.
#pragma once

// C headers: the Mach-O build has no C++ standard library to draw on.
#include <stddef.h>
#include <stdint.h>

// Opaque host handles. A plugin never looks inside them.
struct REALobjectStruct;
struct REALstringStruct;
struct REALclassRefStruct;
typedef REALobjectStruct *REALobject;
typedef REALstringStruct *REALstring;
typedef REALclassRefStruct *REALclassRef;

// The host's `Integer` is the target's word size; `Boolean` is one byte.
typedef intptr_t RBInteger;
typedef uint8_t RBBoolean;

// Any function crossing the boundary, stored untyped and cast where it is used.
typedef void (*REALproc)(void);

// The only exported symbol of every plugin: REALPluginMain, plain C name.
#if defined(_WIN32)
#define VH_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define VH_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Record version announced to the host and carried by every record.
constexpr uint32_t kPluginVersion = 13;

// Method entry flags.
constexpr uint32_t kFlagConsoleSafe = 0x04;
constexpr uint32_t kFlagGlobal = 0x10;
constexpr uint32_t kModuleMethodFlags = kFlagConsoleSafe | kFlagGlobal;  // 20

// The host's text encoding number for UTF-8 (CoreFoundation uses the same).
constexpr uint32_t kEncodingUTF8 = 0x08000100;

extern "C" {

struct REALmethodDefinition {
  REALproc function;
  REALproc setterFunction;
  const char *declaration;
  uint32_t mFlags;
  size_t attributeCount;
  const void *attributes;
};

struct REALproperty {
  const char *group;
  const char *name;
  const char *type;
  uint32_t flags;
  REALproc getter;
  REALproc setter;
  int32_t param;
  REALproc editor;
  size_t enumCount;
  const void *enumEntries;
  size_t attributeCount;
  const void *attributes;
};

struct REALmoduleDefinition {
  uint32_t version;
  const char *name;
  REALmethodDefinition *methods;
  size_t methodCount;
  const void *constants;
  size_t constantCount;
  REALproperty *properties;
  size_t propertyCount;
  const void *structures;
  size_t structureCount;
  const void *enums;
  size_t enumCount;
  const void *attributes;
  size_t attributeCount;
  const void *delegates;
  size_t delegateCount;
  const void *classes;
  size_t classCount;
  const void *interfaces;
  size_t interfaceCount;
  const void *modules;
  size_t moduleCount;
  const void *controls;
  size_t controlCount;
};

struct REALclassDefinition {
  uint32_t version;
  const char *name;
  const char *superName;
  size_t dataSize;
  RBInteger forSystemUse;
  REALproc constructor;
  REALproc destructor;
  REALproperty *properties;
  size_t propertyCount;
  REALmethodDefinition *methods;
  size_t methodCount;
  const void *events;
  size_t eventCount;
  const void *eventInstances;
  size_t eventInstanceCount;
  const char *interfaces;
  const void *attributes;
  size_t attributeCount;
  const void *constants;
  size_t constantCount;
  uint32_t mFlags;
  REALproperty *sharedProperties;
  size_t sharedPropertyCount;
  REALmethodDefinition *sharedMethods;
  size_t sharedMethodCount;
  const void *delegates;
  size_t delegateCount;
  const void *enums;
  size_t enumCount;
};

// The resolver the host hands to REALPluginMain.
typedef void *(*REALResolver)(const char *entryName);

// Host entries, as the plugins call them.
typedef void (*RegisterPluginVersionFn)(int version);
typedef void (*PluginRegisterModuleFn)(REALmoduleDefinition *module);
typedef void (*PluginRegisterClassFn)(REALclassDefinition *cls);
typedef REALproc (*REALLoadObjectMethodFn)(REALobject object, const char *declaration);
typedef REALclassRef (*pluginObjectTypeFn)(const char *className);
typedef REALobject (*CreateInstanceFn)(REALclassRef cls);
typedef REALstring (*REALBuildStringFn)(const char *bytes, int byteCount);
typedef REALstring (*REALBuildStringWithEncodingFn)(const char *bytes, int byteCount,
                                                    uint32_t encoding);
typedef const void *(*REALGetStringCFStringFn)(REALstring text, RBBoolean stripAmpersands);
typedef RBBoolean (*REALGetPropValueIntegerFn)(REALobject object, const char *propertyName,
                                               RBInteger *value);
typedef void (*REALUnlockObjectFn)(REALobject object);
typedef void (*RuntimeRaiseExceptionFn)(REALobject exception);
typedef RBBoolean (*IsXojoMainThreadFn)(void);
typedef RBInteger (*memoryBlockGetSizeFn)(REALobject block);

// What "PluginGetStringData" fills: a string's bytes converted to the
// encoding asked for, in a buffer the host owns until the record is handed
// back to "PluginDisposeStringData".
struct REALstringData {
  const void *data;
  size_t length;
  uint32_t encoding;
};
typedef RBBoolean (*PluginGetStringDataFn)(REALstring text, uint32_t encoding,
                                           REALstringData *out);
typedef void (*PluginDisposeStringDataFn)(REALstringData *data);

}  // extern "C"

// ---------------------------------------------------------------------------
// Layout checks. Offsets are listed for the 32-bit and the 64-bit layout; the
// row for the width being compiled is enforced, so the 32-bit builds (x86
// Windows, ARM Linux) and the 64-bit builds each prove their own layout.
namespace abi_layout {
constexpr int kWide = sizeof(void *) == 8 ? 1 : 0;
static_assert(sizeof(void *) == 4 || sizeof(void *) == 8, "32- or 64-bit targets only");
static_assert(sizeof(RBInteger) == sizeof(void *), "Integer is the word size");
static_assert(sizeof(RBBoolean) == 1, "Boolean is one byte");

#define VH_CHECK_OFFSET(type, member, off32, off64)                                   \
  static_assert(offsetof(type, member) == (kWide ? (off64) : (off32)),                \
                #type "::" #member " offset")
#define VH_CHECK_SIZE(type, size32, size64) \
  static_assert(sizeof(type) == (kWide ? (size64) : (size32)), #type " size")

VH_CHECK_SIZE(REALmethodDefinition, 24, 48);
VH_CHECK_OFFSET(REALmethodDefinition, function, 0, 0);
VH_CHECK_OFFSET(REALmethodDefinition, setterFunction, 4, 8);
VH_CHECK_OFFSET(REALmethodDefinition, declaration, 8, 16);
VH_CHECK_OFFSET(REALmethodDefinition, mFlags, 12, 24);
VH_CHECK_OFFSET(REALmethodDefinition, attributeCount, 16, 32);
VH_CHECK_OFFSET(REALmethodDefinition, attributes, 20, 40);

VH_CHECK_SIZE(REALproperty, 48, 96);
VH_CHECK_OFFSET(REALproperty, group, 0, 0);
VH_CHECK_OFFSET(REALproperty, name, 4, 8);
VH_CHECK_OFFSET(REALproperty, type, 8, 16);
VH_CHECK_OFFSET(REALproperty, flags, 12, 24);
VH_CHECK_OFFSET(REALproperty, getter, 16, 32);
VH_CHECK_OFFSET(REALproperty, setter, 20, 40);
VH_CHECK_OFFSET(REALproperty, param, 24, 48);
VH_CHECK_OFFSET(REALproperty, editor, 28, 56);
VH_CHECK_OFFSET(REALproperty, enumCount, 32, 64);
VH_CHECK_OFFSET(REALproperty, enumEntries, 36, 72);
VH_CHECK_OFFSET(REALproperty, attributeCount, 40, 80);
VH_CHECK_OFFSET(REALproperty, attributes, 44, 88);

VH_CHECK_SIZE(REALmoduleDefinition, 96, 192);
VH_CHECK_OFFSET(REALmoduleDefinition, version, 0, 0);
VH_CHECK_OFFSET(REALmoduleDefinition, name, 4, 8);
VH_CHECK_OFFSET(REALmoduleDefinition, methods, 8, 16);
VH_CHECK_OFFSET(REALmoduleDefinition, methodCount, 12, 24);
VH_CHECK_OFFSET(REALmoduleDefinition, constants, 16, 32);
VH_CHECK_OFFSET(REALmoduleDefinition, properties, 24, 48);
VH_CHECK_OFFSET(REALmoduleDefinition, structures, 32, 64);
VH_CHECK_OFFSET(REALmoduleDefinition, enums, 40, 80);
VH_CHECK_OFFSET(REALmoduleDefinition, attributes, 48, 96);
VH_CHECK_OFFSET(REALmoduleDefinition, delegates, 56, 112);
VH_CHECK_OFFSET(REALmoduleDefinition, classes, 64, 128);
VH_CHECK_OFFSET(REALmoduleDefinition, interfaces, 72, 144);
VH_CHECK_OFFSET(REALmoduleDefinition, modules, 80, 160);
VH_CHECK_OFFSET(REALmoduleDefinition, controls, 88, 176);
VH_CHECK_OFFSET(REALmoduleDefinition, controlCount, 92, 184);

VH_CHECK_SIZE(REALclassDefinition, 116, 232);
VH_CHECK_OFFSET(REALclassDefinition, version, 0, 0);
VH_CHECK_OFFSET(REALclassDefinition, name, 4, 8);
VH_CHECK_OFFSET(REALclassDefinition, superName, 8, 16);
VH_CHECK_OFFSET(REALclassDefinition, dataSize, 12, 24);
VH_CHECK_OFFSET(REALclassDefinition, forSystemUse, 16, 32);
VH_CHECK_OFFSET(REALclassDefinition, constructor, 20, 40);
VH_CHECK_OFFSET(REALclassDefinition, destructor, 24, 48);
VH_CHECK_OFFSET(REALclassDefinition, properties, 28, 56);
VH_CHECK_OFFSET(REALclassDefinition, propertyCount, 32, 64);
VH_CHECK_OFFSET(REALclassDefinition, methods, 36, 72);
VH_CHECK_OFFSET(REALclassDefinition, methodCount, 40, 80);
VH_CHECK_OFFSET(REALclassDefinition, events, 44, 88);
VH_CHECK_OFFSET(REALclassDefinition, eventInstances, 52, 104);
VH_CHECK_OFFSET(REALclassDefinition, interfaces, 60, 120);
VH_CHECK_OFFSET(REALclassDefinition, attributes, 64, 128);
VH_CHECK_OFFSET(REALclassDefinition, attributeCount, 68, 136);
VH_CHECK_OFFSET(REALclassDefinition, constants, 72, 144);
VH_CHECK_OFFSET(REALclassDefinition, constantCount, 76, 152);
VH_CHECK_OFFSET(REALclassDefinition, mFlags, 80, 160);
VH_CHECK_OFFSET(REALclassDefinition, sharedProperties, 84, 168);
VH_CHECK_OFFSET(REALclassDefinition, sharedPropertyCount, 88, 176);
VH_CHECK_OFFSET(REALclassDefinition, sharedMethods, 92, 184);
VH_CHECK_OFFSET(REALclassDefinition, sharedMethodCount, 96, 192);
VH_CHECK_OFFSET(REALclassDefinition, delegates, 100, 200);
VH_CHECK_OFFSET(REALclassDefinition, enums, 108, 216);
VH_CHECK_OFFSET(REALclassDefinition, enumCount, 112, 224);

VH_CHECK_SIZE(REALstringData, 12, 24);
VH_CHECK_OFFSET(REALstringData, data, 0, 0);
VH_CHECK_OFFSET(REALstringData, length, 4, 8);
VH_CHECK_OFFSET(REALstringData, encoding, 8, 16);

#undef VH_CHECK_OFFSET
#undef VH_CHECK_SIZE
}  // namespace abi_layout
