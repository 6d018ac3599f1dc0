// Our side of the host connection, and the one home of every host entry a
// deliverable uses: the stored resolver, the plugin start-up every
// deliverable shares, and typed calls through the entries.
//
// Everything kept from the host (an entry, a method loaded from an object, a
// class found by name) is a Kept value, and each one says where it is
// declared how long it lives:
// - for the process: asked on first use and kept; a null answer is not
//   kept, so the next use asks again;
// - for a start: the same, but only until the next REALPluginMain, which
//   forgets every such value before it does anything else; a value may also
//   be kept for the start whatever it is, null included (an entry fetched at
//   start, an entry the host lacks that must not be asked for again).
// Each deliverable links its own copy of this code, so every value here is
// per deliverable and per process.
//
// The host may call a plugin's methods from several threads at once (Xojo's
// preemptive threads), so the stored resolver, the list of values kept for
// a start and every kept value are atomics. Two threads that find a value
// missing may both ask for it; they get the same answer, so whichever store
// lands last changes nothing.
#pragma once

#include "shared_address.h"

#include "plugin_abi.h"

// A start: the host hands its resolver to every deliverable once per load.
VH_PLUGIN_EXPORT void REALPluginMain(REALResolver resolver);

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

enum class Lifetime { kProcess, kStart };

// The list every value kept for a start joins when it is first kept, so that
// REALPluginMain can forget them all (ForgetStartValues) before anything else.
class StartValue {
 protected:
  constexpr explicit StartValue(void (*forget)(StartValue *)) : forget_(forget) {}
  void List();  // joins the list, once

 private:
  friend void ForgetStartValues();
  void (*const forget_)(StartValue *);
  SharedAddress<StartValue *> next_;
  SharedAddress<uintptr_t> listed_;
};
void ForgetStartValues();

// A value kept from the host, null when none is kept, for the lifetime `L`.
// Static storage only: a value kept for a start stays on the list.
// Reading a kept value is one acquire load and a compare with null, as the
// bit methods read theirs on every call.
template <typename T, Lifetime L>
class Kept : StartValue {
 public:
  constexpr Kept(decltype(nullptr) = nullptr) : StartValue(&Forget) {}

  // Whether a value is kept, null included for a start, and which.
  bool Holds(T *value) const {
    *value = value_.Load();
    return *value || (L == Lifetime::kStart && held_.Load());
  }
  // The kept value, or `find()`'s answer when none is kept, kept when non-null.
  template <typename Find>
  T Get(Find find) {
    T value = value_.Load();
    return value ? value : FindAndKeep(find);
  }
  // Keeps `value`; for a start, null included.
  void Keep(T value) {
    if (L == Lifetime::kStart) List();
    value_.Store(value);
    if (L == Lifetime::kStart) held_.Store(1);
  }

 private:
  // Out of line, so that the read above stays small where it is inlined.
  template <typename Find>
  __attribute__((noinline)) T FindAndKeep(Find find) {
    T value = find();
    if (value) Keep(value);
    return value;
  }

  static void Forget(StartValue *kept) {
    Kept *self = static_cast<Kept *>(kept);
    self->held_.Store(0);
    self->value_.Store(nullptr);
  }

  SharedAddress<T> value_;
  SharedAddress<uintptr_t> held_;  // a start's value kept, null included
};

// A host entry asked of the resolver by name.
template <Lifetime L>
struct Entry {
  const char *name;
  Kept<void *, L> address;
};
using CachedEntry = Entry<Lifetime::kProcess>;

// Asks the resolver for the entry now, keeping a non-null answer.
void *LookupNow(Entry<Lifetime::kProcess> &entry);
void *LookupNow(Entry<Lifetime::kStart> &entry);
// The kept address, inline (the bit methods read an entry on every call);
// LookupNow when none is kept.
template <Lifetime L>
inline void *Lookup(Entry<L> &entry) {
  void *address;
  return entry.address.Holds(&address) && address ? address : LookupNow(entry);
}

template <typename Fn, Lifetime L>
Fn LookupAs(Entry<L> &entry) {
  return reinterpret_cast<Fn>(Lookup(entry));
}

// "REALGetStringCFString" on `text`, ampersands kept: a CoreFoundation string
// the caller releases, or null when the host lacks the entry or gives none.
const void *GetStringCFString(REALstring text);

// Typed calls through the cached entries. Each gives the plain "nothing" value
// when the host lacks the entry (false, null).
bool RegisterModule(REALmoduleDefinition *module);  // "PluginRegisterModule"
bool RegisterClass(REALclassDefinition *cls);        // "PluginRegisterClass"
// "REALLoadObjectMethod": the entry fetched at this start when the
// deliverable fetches it (FetchAtStart), else the cached one.
REALproc LoadObjectMethod(REALobject object, const char *declaration);
REALclassRef ObjectType(const char *className);      // "pluginObjectType"
REALobject CreateInstance(REALclassRef cls);         // "CreateInstance"
REALstring BuildStringWithEncoding(const char *bytes, int byteCount,
                                   uint32_t encoding);  // "REALBuildStringWithEncoding"
// "REALGetPropValueInteger", else "REALGetPropValueInt"; false when neither
// exists or the host could not read the property.
bool GetPropValueInteger(REALobject object, const char *propertyName, RBInteger *value);
// "REALUnlockObject", fetched at start or cached as LoadObjectMethod.
void UnlockObject(REALobject object);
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

// A String argument's bytes in UTF-8 for the length of a call:
// "PluginGetStringData" when made, "PluginDisposeStringData" when it goes out
// of scope. Nothing is read (Read() false, no bytes) when the host lacks
// either entry or cannot give the bytes; the nil string, the host's empty
// string, reads as no bytes without asking the host.
class StringBytes {
 public:
  explicit StringBytes(REALstring text);
  ~StringBytes();
  StringBytes(const StringBytes &) = delete;
  StringBytes &operator=(const StringBytes &) = delete;

  bool Read() const { return read_; }
  const char *Data() const { return read_ ? static_cast<const char *>(data_.data) : nullptr; }
  size_t Length() const { return read_ && data_.data ? data_.length : 0; }

 private:
  REALstringData data_;
  bool read_ = false;
  PluginDisposeStringDataFn dispose_ = nullptr;
};

// A MemoryBlock's data address through the block's own host method
// "Operator_Convert() As Ptr", loaded from the first block that needs it
// after each start (the next host may answer otherwise) and then used for
// every block; asked afresh on every call. Null for a nil block, or when the
// host lacks REALLoadObjectMethod or the method.
void *MemoryBlockData(REALobject block);

// A MemoryBlock's size in bytes: "memoryBlockGetSize" where the host has it,
// else its "Size" property; negative when unknown (a block made from a bare
// Ptr) or when the host can read neither. Inline, as the bit methods ask it
// on every call.
inline RBInteger MemoryBlockSize(REALobject block) {
  RBInteger size = -1;
  if (!MemoryBlockGetSize(block, &size) && !GetPropValueInteger(block, "Size", &size)) return -1;
  return size;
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
// start and its answer, null included, kept until the next start: older
// hosts lack it, and a missing entry must not cost a resolver call on every
// member call.
bool IsMainThread(int (*platformAnswer)());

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

// Asks for `entry` now and keeps the answer, null or not, for this start.
void FetchAtStart(StartEntry entry);

// "REALBuildString" as fetched at this start: null when the start got no
// entry or none was fetched.
namespace fetched {
REALstring BuildString(const char *bytes, int count);
}  // namespace fetched

}  // namespace host
