// Our side of the host connection, and the one home of every host entry a
// deliverable uses: the stored resolver, the plugin start-up every
// deliverable shares, and typed calls through the entries.
//
// Entries come two ways:
// - cached: asked of the resolver on first use and kept; a null answer is
//   not kept, so the next use asks again;
// - fetched at start: asked at every start by the deliverables that name
//   them in their PluginEntry (FetchAtStart), and kept whatever the answer,
//   a null one included, until the next start.
// Each deliverable links its own copy of this code, so every entry here is
// per deliverable and per process.
//
// The host may call a plugin's methods from several threads at once (Xojo's
// preemptive threads), so the stored resolver and every cache are atomics.
// Two threads that find an entry missing may both ask for it; they get the
// same address, so whichever store lands last changes nothing.
#pragma once

#include "shared_address.h"

#include "plugin_abi.h"

// Run by REALPluginMain after the resolver is stored and version 13 announced.
// Each deliverable defines it: it registers that deliverable's records.
void PluginEntry();

namespace host {

// Keeps the resolver REALPluginMain was given; every entry is asked of it.
void StoreResolver(REALResolver resolver);

// Asks the stored resolver for an entry now, without caching; null when there
// is no resolver or the host has no such entry.
void *HCallResolver(const char *name);

// Asks for "RegisterPluginVersion" and calls it with 13. A host without the
// entry is left alone rather than called through a null address.
void AnnounceVersion();

// One cached host entry: `name` is asked on first use; a non-null answer is kept.
struct CachedEntry {
  const char *name;
  SharedAddress<void *> address;
};
// Asks the resolver for the entry now, keeping a non-null answer.
void *LookupNow(CachedEntry &entry);
// The kept address, inline (the bit methods read an entry on every call);
// LookupNow when none is kept.
inline void *Lookup(CachedEntry &entry) {
  void *address = entry.address.Load();
  return address ? address : LookupNow(entry);
}

template <typename Fn>
Fn LookupAs(CachedEntry &entry) {
  return reinterpret_cast<Fn>(Lookup(entry));
}

// One host object method or class (a method loaded from an object, a class
// found by name), found on first use and kept; a null answer is not kept, so
// the next use asks again. When a cache is emptied is its own rule, said
// where it is declared: some are emptied at every start (the next host may
// answer otherwise), some kept for the life of the process.
template <typename T>
class ObjectMethodCache {
 public:
  // The kept value, or `find()`'s answer when none is kept.
  template <typename Find>
  T Get(Find find) {
    T value = value_.Load();
    if (!value) {
      value = find();
      if (value) value_.Store(value);
    }
    return value;
  }
  void Clear() { value_.Store(nullptr); }

 private:
  SharedAddress<T> value_;
};

// "REALGetStringCFString" on `text`, ampersands kept: a CoreFoundation string
// the caller releases, or null when the host lacks the entry or gives none.
const void *GetStringCFString(REALstring text);

// Typed calls through the cached entries. Each gives the plain "nothing" value
// when the host lacks the entry (false, null).
bool RegisterModule(REALmoduleDefinition *module);  // "PluginRegisterModule"
bool RegisterClass(REALclassDefinition *cls);        // "PluginRegisterClass"
REALproc LoadObjectMethod(REALobject object, const char *declaration);  // "REALLoadObjectMethod"
REALclassRef ObjectType(const char *className);      // "pluginObjectType"
REALobject CreateInstance(REALclassRef cls);         // "CreateInstance"
REALstring BuildStringWithEncoding(const char *bytes, int byteCount,
                                   uint32_t encoding);  // "REALBuildStringWithEncoding"
// "REALGetPropValueInteger", else "REALGetPropValueInt"; false when neither
// exists or the host could not read the property.
bool GetPropValueInteger(REALobject object, const char *propertyName, RBInteger *value);
void UnlockObject(REALobject object);  // "REALUnlockObject"
// "memoryBlockGetSize": the block's size (negative when unknown) through the
// host's direct entry, without a lookup by name; false when the host lacks
// it. Inline, as the bit methods call it on every call.
extern CachedEntry memoryBlockGetSizeEntry;
inline bool MemoryBlockGetSize(REALobject block, RBInteger *size) {
  auto fn = LookupAs<memoryBlockGetSizeFn>(memoryBlockGetSizeEntry);
  if (!fn) return false;
  *size = fn(block);
  return true;
}

// Raises a new exception of class `className` in the calling Xojo code, which
// sees it once the plugin function returns: "pluginObjectType",
// "CreateInstance", "RuntimeRaiseException", then "REALUnlockObject" on the
// plugin's own reference. False, with nothing made, when the host lacks
// "RuntimeRaiseException" or cannot make the object.
bool RaiseException(const char *className);

// Whether the caller runs on the host's main thread, the one thread on which
// a plugin may touch the user interface: what the host's "IsXojoMainThread"
// answers (hosts since 2021r3 offer it), else what `platformAnswer` gives
// (non-zero: the main thread). The entry is asked at the first use after each
// start and its answer, null included, kept until the next start.
bool IsMainThread(int (*platformAnswer)());
void ForgetMainThreadEntry();  // REALPluginMain: the next use asks again

// For a member that may touch the user interface only on the main thread:
// true there; on any other thread it raises ThreadAccessingUIException in the
// calling Xojo code and gives false, and the member then touches nothing and
// returns its neutral value.
bool RequireMainThread(int (*platformAnswer)());

// The entries a deliverable fetches at every start, before it registers
// anything, so that no member runs with an entry from an earlier host.
enum StartEntry {
  kStartBuildString,       // "REALBuildString"
  kStartUnlockObject,      // "REALUnlockObject"
  kStartLoadObjectMethod,  // "REALLoadObjectMethod"
  kStartEntryCount
};

// Asks for `entry` now and keeps the answer, null or not.
void FetchAtStart(StartEntry entry);

// Typed calls through the entries fetched at start: the plain "nothing" value
// (null, or no call) when the last start got no entry or none was fetched.
namespace fetched {
REALstring BuildString(const char *bytes, int count);                   // "REALBuildString"
void UnlockObject(REALobject object);                                   // "REALUnlockObject"
REALproc LoadObjectMethod(REALobject object, const char *declaration);  // "REALLoadObjectMethod"
}  // namespace fetched

}  // namespace host
