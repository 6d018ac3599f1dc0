/*
 * Turns host entry names into typed calls. REALPluginMain stores the resolver, and HCallResolver
 * puts every name to it. Most wrappers go through a CachedEntry, which asks on first use, while
 * the `fetched` functions read only the gFetched slots that FetchAtStart filled. The main-thread
 * check has a cache of its own, emptied at each start.
 */
#include "host.h"

namespace host {
namespace {

SharedAddress<REALResolver> gResolver;

// Storing a new resolver does not empty these entries: an address once kept is used from then on.
CachedEntry gRegisterModule = {"PluginRegisterModule", nullptr};
CachedEntry gRegisterClass = {"PluginRegisterClass", nullptr};
CachedEntry gLoadObjectMethod = {"REALLoadObjectMethod", nullptr};
CachedEntry gObjectType = {"pluginObjectType", nullptr};
CachedEntry gCreateInstance = {"CreateInstance", nullptr};
CachedEntry gBuildStringWithEncoding = {"REALBuildStringWithEncoding", nullptr};
CachedEntry gGetPropValueInteger = {"REALGetPropValueInteger", nullptr};
CachedEntry gGetPropValueInt = {"REALGetPropValueInt", nullptr};
CachedEntry gUnlockObject = {"REALUnlockObject", nullptr};
CachedEntry gRuntimeRaiseException = {"RuntimeRaiseException", nullptr};
CachedEntry gGetStringCFString = {"REALGetStringCFString", nullptr};

// Indexed by StartEntry.
const char *const kStartEntryNames[kStartEntryCount] = {
    "REALBuildString",
    "REALUnlockObject",
    "REALLoadObjectMethod",
};
// A null slot means either never fetched or not offered by the host; the `fetched` calls treat
// both alike.
SharedAddress<void *> gFetched[kStartEntryCount];

// "IsXojoMainThread", asked once per start: older hosts lack it, and a
// missing entry must not cost a resolver call on every member call. Null:
// not asked since the start; kNoEntry: asked, and the host has none.
char gNoEntryTag;
// The address of a private char is non-null and cannot equal a host function, so it can share one
// atomic with real entries.
void *const kNoEntry = &gNoEntryTag;
SharedAddress<void *> gIsMainThread;

// Reads the slot and never falls back to the resolver, unlike LookupAs.
template <typename Fn>
Fn FetchedAs(StartEntry entry) {
  return reinterpret_cast<Fn>(gFetched[entry].Load());
}

}  // namespace

void StoreResolver(REALResolver resolver) { gResolver.Store(resolver); }

void *HCallResolver(const char *name) {
  const REALResolver resolver = gResolver.Load();
  return resolver ? resolver(name) : nullptr;
}

void AnnounceVersion() {
  auto announce = reinterpret_cast<RegisterPluginVersionFn>(HCallResolver("RegisterPluginVersion"));
  if (announce) announce(static_cast<int>(kPluginVersion));
}

// Outside the unnamed namespace because the inline MemoryBlockGetSize in the header refers to it.
CachedEntry memoryBlockGetSizeEntry = {"memoryBlockGetSize", nullptr};

void *LookupNow(CachedEntry &entry) {
  void *address = HCallResolver(entry.name);
  if (address) entry.address.Store(address);
  return address;
}

// True means only that the host's entry was called; it returns nothing, so a refusal would not
// show here.
bool RegisterModule(REALmoduleDefinition *module) {
  auto fn = LookupAs<PluginRegisterModuleFn>(gRegisterModule);
  if (!fn) return false;
  fn(module);
  return true;
}

bool RegisterClass(REALclassDefinition *cls) {
  auto fn = LookupAs<PluginRegisterClassFn>(gRegisterClass);
  if (!fn) return false;
  fn(cls);
  return true;
}

REALproc LoadObjectMethod(REALobject object, const char *declaration) {
  auto fn = LookupAs<REALLoadObjectMethodFn>(gLoadObjectMethod);
  return fn ? fn(object, declaration) : nullptr;
}

REALclassRef ObjectType(const char *className) {
  auto fn = LookupAs<pluginObjectTypeFn>(gObjectType);
  return fn ? fn(className) : nullptr;
}

REALobject CreateInstance(REALclassRef cls) {
  auto fn = LookupAs<CreateInstanceFn>(gCreateInstance);
  return fn ? fn(cls) : nullptr;
}

REALstring BuildStringWithEncoding(const char *bytes, int byteCount, uint32_t encoding) {
  auto fn = LookupAs<REALBuildStringWithEncodingFn>(gBuildStringWithEncoding);
  return fn ? fn(bytes, byteCount, encoding) : nullptr;
}

bool GetPropValueInteger(REALobject object, const char *propertyName, RBInteger *value) {
  auto fn = LookupAs<REALGetPropValueIntegerFn>(gGetPropValueInteger);
  // A null answer is not kept, so a host with only the second entry is asked for the first again
  // on each call.
  if (!fn) fn = LookupAs<REALGetPropValueIntegerFn>(gGetPropValueInt);
  return fn ? fn(object, propertyName, value) != 0 : false;
}

void UnlockObject(REALobject object) {
  auto fn = LookupAs<REALUnlockObjectFn>(gUnlockObject);
  if (fn) fn(object);
}

const void *GetStringCFString(REALstring text) {
  auto fn = LookupAs<REALGetStringCFStringFn>(gGetStringCFString);
  return fn ? fn(text, 0) : nullptr;
}

// The raise entry is looked up before anything is created, so a host without it leaves no object
// to release. The unlock comes last, as `raise` still needs the object.
bool RaiseException(const char *className) {
  auto raise = LookupAs<RuntimeRaiseExceptionFn>(gRuntimeRaiseException);
  if (!raise) return false;
  REALclassRef cls = ObjectType(className);
  REALobject exception = cls ? CreateInstance(cls) : nullptr;
  if (!exception) return false;
  raise(exception);
  UnlockObject(exception);
  return true;
}

// For a host without the entry, the first call finds null, asks, and stores kNoEntry; the second
// loads kNoEntry and goes straight to `platformAnswer`. With a null `platformAnswer` the result is
// then false.
bool IsMainThread(int (*platformAnswer)()) {
  void *entry = gIsMainThread.Load();
  if (!entry) {
    entry = HCallResolver("IsXojoMainThread");
    if (!entry) entry = kNoEntry;
    gIsMainThread.Store(entry);
  }
  if (entry != kNoEntry) return reinterpret_cast<IsXojoMainThreadFn>(entry)() != 0;
  return platformAnswer && platformAnswer() != 0;
}

void ForgetMainThreadEntry() { gIsMainThread.Store(nullptr); }

// The result of RaiseException is ignored: off the main thread this gives false even when no
// exception could be raised, so callers must go by the return value.
bool RequireMainThread(int (*platformAnswer)()) {
  if (IsMainThread(platformAnswer)) return true;
  RaiseException("ThreadAccessingUIException");
  return false;
}

// Overwrites the slot even with null, so an address from an earlier start cannot linger. `entry`
// indexes both arrays and must be below kStartEntryCount.
void FetchAtStart(StartEntry entry) { gFetched[entry].Store(HCallResolver(kStartEntryNames[entry])); }

namespace fetched {

REALstring BuildString(const char *bytes, int count) {
  auto fn = FetchedAs<REALBuildStringFn>(kStartBuildString);
  return fn ? fn(bytes, count) : nullptr;
}

void UnlockObject(REALobject object) {
  auto fn = FetchedAs<REALUnlockObjectFn>(kStartUnlockObject);
  if (fn) fn(object);
}

REALproc LoadObjectMethod(REALobject object, const char *declaration) {
  auto fn = FetchedAs<REALLoadObjectMethodFn>(kStartLoadObjectMethod);
  return fn ? fn(object, declaration) : nullptr;
}

}  // namespace fetched
}  // namespace host

// The resolver must be stored first, since the version call and whatever PluginEntry registers or
// fetches look their entries up through it.
VH_PLUGIN_EXPORT void REALPluginMain(REALResolver resolver) {
  host::StoreResolver(resolver);
  // The new host may answer "IsXojoMainThread" otherwise.
  host::ForgetMainThreadEntry();
  host::AnnounceVersion();
  PluginEntry();
}
