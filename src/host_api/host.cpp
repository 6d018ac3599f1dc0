/*
 * Connects a plugin to its host: the start routine stores the host's resolver, and typed wrappers
 * then ask it for entries by name and call through the addresses it gives. Addresses with process
 * lifetime stay once found, while those kept for a start sit on a linked list that the next start
 * walks to clear them. A wrapper that finds no address makes no call and gives null or false if it
 * returns anything. The resolver must be stored first; until then a lookup finds nothing.
 */
#include "host.h"

namespace host {
namespace {

SharedAddress<REALResolver> gResolver;
SharedAddress<StartValue *> gStartValues;  // the list of values kept for a start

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
CachedEntry gGetStringData = {"PluginGetStringData", nullptr};
CachedEntry gDisposeStringData = {"PluginDisposeStringData", nullptr};

// Indexed by StartEntry; kept for the start whatever the answer.
Entry<Lifetime::kStart> gFetched[kStartEntryCount] = {
    {"REALBuildString", nullptr},
    {"REALUnlockObject", nullptr},
    {"REALLoadObjectMethod", nullptr},
};

Entry<Lifetime::kStart> gIsMainThread = {"IsXojoMainThread", nullptr};

typedef void *(*OperatorConvertFn)(REALobject block);
Kept<OperatorConvertFn, Lifetime::kStart> gOperatorConvert;

// The entry fetched at this start, when one was; else the cached one.
template <typename Fn>
Fn FetchedOrCached(StartEntry fetched, CachedEntry &cached) {
  void *address;
  // Holds is also true for a null kept at this start, so an entry the host lacked then yields null
  // here and the cache is not tried. Only an entry never fetched since the last start goes to the
  // cached one.
  if (!gFetched[fetched].address.Holds(&address)) address = Lookup(cached);
  return reinterpret_cast<Fn>(address);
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

void StartValue::List() {
  // The flag is never reset, so a value is linked at most once per process; linking it again would
  // overwrite next_ and corrupt the list.
  if (listed_.Exchange(1)) return;
  StartValue *head = gStartValues.Load();
  do {
    // Set before the exchange publishes this value, so a thread walking the list from the new head
    // finds the rest of it.
    next_.Store(head);
  } while (!gStartValues.CompareExchange(head, this));
}

void ForgetStartValues() {
  // Clears the values but leaves them linked, which is why a value kept again at a later start
  // need not rejoin.
  for (StartValue *value = gStartValues.Load(); value; value = value->next_.Load()) {
    value->forget_(value);
  }
}

CachedEntry memoryBlockGetSizeEntry = {"memoryBlockGetSize", nullptr};

namespace {
template <Lifetime L>
void *LookupNowAndKeep(Entry<L> &entry) {
  void *address = HCallResolver(entry.name);
  if (address) entry.address.Keep(address);
  return address;
}
}  // namespace
void *LookupNow(Entry<Lifetime::kProcess> &entry) { return LookupNowAndKeep(entry); }
void *LookupNow(Entry<Lifetime::kStart> &entry) { return LookupNowAndKeep(entry); }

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
  auto fn = FetchedOrCached<REALLoadObjectMethodFn>(kStartLoadObjectMethod, gLoadObjectMethod);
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
  // The second name is tried only when the first entry is missing, not when a call through the
  // first one fails.
  if (!fn) fn = LookupAs<REALGetPropValueIntegerFn>(gGetPropValueInt);
  return fn ? fn(object, propertyName, value) != 0 : false;
}

void UnlockObject(REALobject object) {
  auto fn = FetchedOrCached<REALUnlockObjectFn>(kStartUnlockObject, gUnlockObject);
  if (fn) fn(object);
}

const void *GetStringCFString(REALstring text) {
  auto fn = LookupAs<REALGetStringCFStringFn>(gGetStringCFString);
  return fn ? fn(text, 0) : nullptr;
}

StringBytes::StringBytes(REALstring text) : data_{nullptr, 0, 0} {
  if (!text) {
    read_ = true;
    return;
  }
  auto get = LookupAs<PluginGetStringDataFn>(gGetStringData);
  auto dispose = LookupAs<PluginDisposeStringDataFn>(gDisposeStringData);
  // Both entries are required before any bytes are asked for, so a record is never obtained
  // without the means to give it back.
  if (!get || !dispose) return;
  if (!get(text, kEncodingUTF8, &data_)) {
    data_ = REALstringData{nullptr, 0, 0};
    return;
  }
  // The record goes back to the host as the host filled it.
  dispose_ = dispose;
  // Null data with a length of 0 is a valid empty string. Null data with a length of 5 counts as
  // unread, so Length() gives 0, yet the destructor still disposes of the record.
  read_ = data_.data || data_.length == 0;
}

StringBytes::~StringBytes() {
  if (dispose_) dispose_(&data_);
}

void *MemoryBlockData(REALobject block) {
  if (!block) return nullptr;
  // The block only serves to load the method when none is kept; a null result is not kept, so the
  // next call tries again with its own block.
  OperatorConvertFn fn = gOperatorConvert.Get([block] {
    return reinterpret_cast<OperatorConvertFn>(LoadObjectMethod(block, "Operator_Convert() As Ptr"));
  });
  return fn ? fn(block) : nullptr;
}

bool RaiseException(const char *className) {
  auto raise = LookupAs<RuntimeRaiseExceptionFn>(gRuntimeRaiseException);
  // Checked before anything is created, so a host that cannot raise leaves no object behind to
  // unlock.
  if (!raise) return false;
  REALclassRef cls = ObjectType(className);
  REALobject exception = cls ? CreateInstance(cls) : nullptr;
  if (!exception) return false;
  raise(exception);
  UnlockObject(exception);
  return true;
}

bool IsMainThread(int (*platformAnswer)()) {
  void *entry;
  if (!gIsMainThread.address.Holds(&entry)) {
    entry = HCallResolver(gIsMainThread.name);
    // Keeps null too, so later calls skip the resolver and go straight to the platform's answer;
    // with no platform function either, the result is false.
    gIsMainThread.address.Keep(entry);
  }
  if (entry) return reinterpret_cast<IsXojoMainThreadFn>(entry)() != 0;
  return platformAnswer && platformAnswer() != 0;
}

bool RequireMainThread(int (*platformAnswer)()) {
  if (IsMainThread(platformAnswer)) return true;
  // The result is ignored: the caller is refused even when the host could not raise the exception.
  RaiseException("ThreadAccessingUIException");
  return false;
}

void FetchAtStart(StartEntry entry) {
  gFetched[entry].address.Keep(HCallResolver(gFetched[entry].name));
}

namespace fetched {

REALstring BuildString(const char *bytes, int count) {
  void *address;
  // Never falls back to the resolver, so FetchAtStart must have run for this entry since the last
  // start.
  if (!gFetched[kStartBuildString].address.Holds(&address)) return nullptr;
  auto fn = reinterpret_cast<REALBuildStringFn>(address);
  return fn ? fn(bytes, count) : nullptr;
}

}  // namespace fetched
}  // namespace host

// The order matters: forgetting comes before PluginEntry, or entries fetched there would be wiped,
// and the resolver is stored before the two calls that look entries up through it.
VH_PLUGIN_EXPORT void REALPluginMain(REALResolver resolver) {
  // Every value kept for a start is from an earlier host.
  host::ForgetStartValues();
  host::StoreResolver(resolver);
  host::AnnounceVersion();
  PluginEntry();
}
