/*
 * Plays the host for a plugin under test: the resolver hands out C entry points by name, and
 * nearly every one takes the one call lock and passes the call to the single Host, which logs it
 * and answers from its tables. Objects and strings are kept in those tables with an id and a
 * reference count, and their addresses serve as the plugin's handles. A release only lowers the
 * count; the memory stays until Reset, so a late or repeated release can still be named. A test
 * resets the host, makes objects, runs the plugin, calls ReleaseTestObjects and then reads
 * AccountingErrors.
 */
#include "standin_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
// winuser.h maps RegisterClass to RegisterClassA/W, which would rename our member.
#undef RegisterClass
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "hex.h"

namespace standin {
namespace {

// A MemoryBlock's bytes, with at least kGuardSpan inaccessible bytes on each
// side: the whole span is reserved without access, then only the pages the
// bytes need are opened (mmap + mprotect here; VirtualAlloc, which reserves
// without access and commits just those pages, on Windows). One edge of the
// bytes touches the inaccessible memory; the rest of their pages is slack.
class GuardedBytes {
 public:
  // The least width of each inaccessible side, 1 MiB; the constructor rounds it up to whole pages.
  static constexpr size_t kGuardSpan = size_t(1) << 20;

  // With 4096-byte pages and 10 bytes, one page is opened between two guards of 1 MiB. At
  // GuardedEdge::End the data starts at offset 4086 of that page, so reading byte 10 faults; at
  // the other edge it starts at offset 0, so reading byte -1 faults. An empty block opens no page,
  // and its data pointer refers to inaccessible memory.
  GuardedBytes(const std::vector<uint8_t> &bytes, GuardedEdge edge) : size_(bytes.size()) {
    const size_t page = PageSize();
    const size_t guard = (kGuardSpan + page - 1) / page * page;
    // Rounded up to whole pages, since access rights are set per page; size 0 gives 0 and 4097
    // gives two pages of 4096.
    open_ = (size_ + page - 1) / page * page;
    span_ = guard + open_ + guard;
#if defined(_WIN32)
    base_ = static_cast<uint8_t *>(VirtualAlloc(nullptr, span_, MEM_RESERVE, PAGE_NOACCESS));
    if (!base_) std::abort();
    if (open_ && !VirtualAlloc(base_ + guard, open_, MEM_COMMIT, PAGE_READWRITE)) std::abort();
#else
    void *m = mmap(nullptr, span_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) std::abort();
    base_ = static_cast<uint8_t *>(m);
    if (open_ && mprotect(base_ + guard, open_, PROT_READ | PROT_WRITE) != 0) std::abort();
#endif
    openStart_ = base_ + guard;
    data_ = edge == GuardedEdge::End ? openStart_ + open_ - size_ : openStart_;
    // The pattern goes over all the open pages first and the bytes on top of it, so what is left
    // of the pattern is exactly the slack that SlackIntact checks.
    std::memset(openStart_, kSlackByte, open_);
    if (size_) std::memcpy(data_, bytes.data(), size_);
  }
  ~GuardedBytes() {
#if defined(_WIN32)
    // MEM_RELEASE takes the base of the reservation and a size of 0, and gives back the whole span
    // at once.
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, span_);
#endif
  }
  GuardedBytes(const GuardedBytes &) = delete;
  GuardedBytes &operator=(const GuardedBytes &) = delete;

  // Switches all the open pages together, slack included. Read-only pages stay readable, so Bytes
  // and SlackIntact work in either state. A block without open pages, or one already in the wanted
  // state, costs no system call.
  void SetWritable(bool writable) {
    if (!open_ || writable == writable_) return;
    writable_ = writable;
#if defined(_WIN32)
    DWORD before = 0;
    if (!VirtualProtect(openStart_, open_, writable ? PAGE_READWRITE : PAGE_READONLY, &before)) {
      std::abort();
    }
#else
    if (mprotect(openStart_, open_, writable ? PROT_READ | PROT_WRITE : PROT_READ) != 0) std::abort();
#endif
  }

  uint8_t *data() { return data_; }
  size_t size() const { return size_; }
  // Finds stray writes that stayed inside the open pages and so did not fault. For 10 bytes at the
  // end of a 4096-byte page the first loop checks 4086 bytes and the second none; at the start
  // edge it is the other way round.
  bool SlackIntact() const {
    for (const uint8_t *p = openStart_; p < data_; ++p) {
      if (*p != kSlackByte) return false;
    }
    for (const uint8_t *p = data_ + size_; p < openStart_ + open_; ++p) {
      if (*p != kSlackByte) return false;
    }
    return true;
  }

 private:
  static size_t PageSize() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
  }

  uint8_t *base_ = nullptr;       // the whole reserved span
  size_t span_ = 0;
  uint8_t *openStart_ = nullptr;  // the accessible pages
  size_t open_ = 0;
  uint8_t *data_ = nullptr;       // the block's first byte
  size_t size_ = 0;
  bool writable_ = true;          // the accessible pages can be written
};

}  // namespace

// One record serves every kind of object; className decides which of the fields below apply and
// which host methods LoadObjectMethod offers. The record's address is the REALobject the plugin
// holds, so it must not move while the plugin can use it.
struct Host::Object {
  std::string className;
  int id = 0;
  // Starts at the one reference its maker holds: the test, or the plugin that called
  // CreateInstance.
  int references = 1;
  // Marks the objects whose first reference ReleaseTestObjects gives back.
  bool madeByTest = false;
  std::unique_ptr<GuardedBytes> bytes;  // MemoryBlock
  RBInteger size = 0;                  // MemoryBlock: its byte count, -1 when made from a bare Ptr
  PointValue point;                   // REALbasic.Point
  RBInteger handle = 0;               // Window
  bool handleReadable = true;         // Window
  REALobject trueWindow = nullptr;    // Window
  // Tells a true window set to nil from one never set; in the second case the window answers with
  // itself.
  bool trueWindowSet = false;         // Window
};

// A string as the plugin sees it, an address only. The encoding is empty when the string came from
// REALBuildString, which passes none.
struct Host::String {
  std::string bytes;
  std::optional<uint32_t> encoding;
  int id = 0;
  int references = 1;
  bool madeByTest = false;
};

namespace {

// The class references the stand-in gives for "REALbasic.Point" and for
// the exception classes it knows.
struct ClassTag {
  // The tag's address is the class reference, and the name is what the log shows and what an
  // instance gets as its className.
  const char *name;
} gPointClass{"REALbasic.Point"}, gExceptionClasses[] = {{"OutOfBoundsException"},
                                               {"NilObjectException"},
                                               {"ThreadAccessingUIException"},
                                               {"UnsupportedFormatException"}};
REALclassRef PointClassRef() { return reinterpret_cast<REALclassRef>(&gPointClass); }
// Compares addresses without reading through `cls`, so a null or foreign reference simply gives
// null, as does the Point class.
const ClassTag *ExceptionClass(REALclassRef cls) {
  for (const ClassTag &tag : gExceptionClasses) {
    if (cls == reinterpret_cast<REALclassRef>(const_cast<ClassTag *>(&tag))) return &tag;
  }
  return nullptr;
}

// A null text is written without quotation marks, which keeps it apart from the text "null" in the
// log.
std::string Quote(const char *text) {
  if (!text) return "null";
  return std::string("\"") + text + "\"";
}

// The count sets the length, not a terminating zero, so zero bytes inside the text are kept. A
// negative count is shown as an empty text, matching what BuildString stores for it.
std::string Quote(const char *bytes, int count) {
  if (!bytes) return "null";
  if (count < 0) return "\"\"";
  return "\"" + std::string(bytes, static_cast<size_t>(count)) + "\"";
}

// Like the real host, the stand-in takes calls from a plugin on any thread:
// one lock serves every entry, host method and resolver call, so the log
// holds each call whole and the object tables stay consistent.
std::mutex gCallLock;
using CallLock = std::lock_guard<std::mutex>;

// C entry points handed out by the resolver.
extern "C" {
void EntryRegisterPluginVersion(int version) {
  // The mutex is not recursive: a Host method called from these entries must not take it again, or
  // the thread would block on itself.
  const CallLock lock(gCallLock);
  Host::Get().Note("RegisterPluginVersion(" + std::to_string(version) + ")");
}
void EntryPluginRegisterModule(REALmoduleDefinition *module) {
  const CallLock lock(gCallLock);
  Host::Get().RegisterModule(module);
}
void EntryPluginRegisterClass(REALclassDefinition *cls) {
  const CallLock lock(gCallLock);
  Host::Get().RegisterClass(cls);
}
REALproc EntryLoadObjectMethod(REALobject object, const char *declaration) {
  const CallLock lock(gCallLock);
  return Host::Get().LoadObjectMethod(object, declaration);
}
REALclassRef EntryObjectType(const char *name) {
  const CallLock lock(gCallLock);
  return Host::Get().ObjectType(name);
}
REALobject EntryCreateInstance(REALclassRef cls) {
  const CallLock lock(gCallLock);
  return Host::Get().CreateInstance(cls);
}
REALstring EntryBuildString(const char *bytes, int count) {
  const CallLock lock(gCallLock);
  return Host::Get().BuildString(bytes, count, std::nullopt);
}
REALstring EntryBuildStringWithEncoding(const char *bytes, int count, uint32_t encoding) {
  const CallLock lock(gCallLock);
  return Host::Get().BuildString(bytes, count, encoding);
}
const void *EntryGetStringCFString(REALstring text, RBBoolean strip) {
  const CallLock lock(gCallLock);
  return Host::Get().GetStringCFString(text, strip);
}
// This entry and the next give the same answer under two names; each passes its own name along so
// the log shows which one the plugin used.
RBBoolean EntryGetPropValueInteger(REALobject object, const char *property, RBInteger *value) {
  const CallLock lock(gCallLock);
  return Host::Get().GetPropValueInteger("REALGetPropValueInteger", object, property, value);
}
RBBoolean EntryGetPropValueInt(REALobject object, const char *property, RBInteger *value) {
  const CallLock lock(gCallLock);
  return Host::Get().GetPropValueInteger("REALGetPropValueInt", object, property, value);
}
void EntryUnlockObject(REALobject object) {
  const CallLock lock(gCallLock);
  Host::Get().UnlockObject(object);
}
void EntryRuntimeRaiseException(REALobject exception) {
  const CallLock lock(gCallLock);
  Host::Get().RaiseException(exception);
}
RBBoolean EntryGetStringData(REALstring text, uint32_t encoding, REALstringData *out) {
  const CallLock lock(gCallLock);
  return Host::Get().GetStringData(text, encoding, out);
}
void EntryDisposeStringData(REALstringData *data) {
  const CallLock lock(gCallLock);
  Host::Get().DisposeStringData(data);
}
RBBoolean EntryIsXojoMainThread() {
  const CallLock lock(gCallLock);
  return Host::Get().IsMainThread();
}

// With the log off this is what the host's own entry is: one field read.
RBInteger EntryMemoryBlockGetSize(REALobject block) {
  // This path takes no lock and looks nothing up, so `block` must be a live object of this host.
  // The logged path goes through the table and answers -1 for an unknown one.
  if (!Host::Get().Logging()) return Host::BlockSize(block);
  const CallLock lock(gCallLock);
  return Host::Get().MemoryBlockGetSize(block);
}

// Host methods of the stand-in's objects.
void *MethodOperatorConvert(REALobject block) {
  // Plugins reach this and the next two through the pointers LoadObjectMethod returns, not through
  // the resolver, so they lock for themselves.
  const CallLock lock(gCallLock);
  return Host::Get().ConvertToPtr(block);
}
void MethodPointConstructor(REALobject point, RBInteger x, RBInteger y) {
  const CallLock lock(gCallLock);
  Host::Get().ConstructPoint(point, x, y);
}
REALobject MethodTrueWindow(REALobject window) {
  const CallLock lock(gCallLock);
  return Host::Get().TrueWindowOf(window);
}
}

struct EntryAddress {
  const char *name;
  void *address;
};

// The one list of what the resolver can answer; Answer searches it and AllEntryNames copies its
// names. An entry added here is therefore offered after every Reset unless Reset removes it again.
// The spelling must match what plugins ask for exactly.
const EntryAddress kEntries[] = {
    {"RegisterPluginVersion", reinterpret_cast<void *>(&EntryRegisterPluginVersion)},
    {"PluginRegisterModule", reinterpret_cast<void *>(&EntryPluginRegisterModule)},
    {"PluginRegisterClass", reinterpret_cast<void *>(&EntryPluginRegisterClass)},
    {"REALLoadObjectMethod", reinterpret_cast<void *>(&EntryLoadObjectMethod)},
    {"pluginObjectType", reinterpret_cast<void *>(&EntryObjectType)},
    {"CreateInstance", reinterpret_cast<void *>(&EntryCreateInstance)},
    {"REALBuildString", reinterpret_cast<void *>(&EntryBuildString)},
    {"REALBuildStringWithEncoding", reinterpret_cast<void *>(&EntryBuildStringWithEncoding)},
    {"REALGetStringCFString", reinterpret_cast<void *>(&EntryGetStringCFString)},
    {"REALGetPropValueInteger", reinterpret_cast<void *>(&EntryGetPropValueInteger)},
    {"REALGetPropValueInt", reinterpret_cast<void *>(&EntryGetPropValueInt)},
    {"REALUnlockObject", reinterpret_cast<void *>(&EntryUnlockObject)},
    {"RuntimeRaiseException", reinterpret_cast<void *>(&EntryRuntimeRaiseException)},
    {"PluginGetStringData", reinterpret_cast<void *>(&EntryGetStringData)},
    {"PluginDisposeStringData", reinterpret_cast<void *>(&EntryDisposeStringData)},
    {kIsXojoMainThread, reinterpret_cast<void *>(&EntryIsXojoMainThread)},
    {"memoryBlockGetSize", reinterpret_cast<void *>(&EntryMemoryBlockGetSize)},
};

}  // namespace

// Built on the first call and kept for the life of the process, so the returned reference stays
// valid.
const std::vector<std::string> &AllEntryNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const auto &entry : kEntries) all.push_back(entry.name);
    return all;
  }();
  return names;
}

// Made on first use, which may be inside an entry that already holds the call lock. The
// constructor runs Reset, so Reset must not take that lock.
Host &Host::Get() {
  static Host host;
  return host;
}

Host::Host() { Reset(); }

// Puts every table and switch back to its start value without locking, so no plugin thread may be
// calling in meanwhile. Handles and data pointers given out earlier are dead afterwards, because
// the objects behind them are destroyed here.
void Host::Reset() {
  known_ = std::set<std::string>(AllEntryNames().begin(), AllEntryNames().end());
  // Offered only when a test asks for it, as hosts before 2021r3 lack it.
  known_.erase(kIsXojoMainThread);
  // The thread that resets the host counts as the main thread, unless a test sets a fixed answer.
  mainThread_ = std::this_thread::get_id();
  mainThreadAnswer_.reset();
  log_.clear();
  ClearCatalogue();
  objects_.clear();
  strings_.clear();
  objectIndex_.clear();
  stringIndex_.clear();
  overReleases_.clear();
  raised_.clear();
  withheld_.clear();
  pointClassAvailable_ = true;
  createInstanceWorks_ = true;
  // Objects and strings share one numbering: a block made first is "MemoryBlock#1" and a string
  // made next is "String#2".
  nextId_ = 1;
  logging_ = true;
  noteReached_ = false;
  reached_.clear();
  cfStringMaker_ = nullptr;
  stringData_.clear();
  stringDataWorks_ = true;
}

// --- Resolver ---------------------------------------------------------------

void *Host::Resolve(const char *name) {
  // Called by the plugin directly, so it locks here, and Answer relies on that.
  const CallLock lock(gCallLock);
  return Get().Answer(name);
}

void *Host::Answer(const char *name) {
  std::string asked = name ? name : "(null)";
  // Logged before the lookup, so refused names appear in Asked as well.
  Note("ask " + asked);
  // Being known and having an entry are separate conditions: a forgotten name is refused although
  // the table has it, and a name added by Know without a table entry still ends in null below.
  if (!known_.count(asked)) return nullptr;
  for (const auto &entry : kEntries) {
    if (asked == entry.name) return entry.address;
  }
  return nullptr;
}

// Replaces the whole set, so an empty list makes the resolver refuse every name.
void Host::KnowOnly(const std::vector<std::string> &names) {
  known_ = std::set<std::string>(names.begin(), names.end());
}
void Host::Forget(const std::string &name) { known_.erase(name); }
// Also the way to offer kIsXojoMainThread, which Reset takes out.
void Host::Know(const std::string &name) { known_.insert(name); }

std::vector<std::string> Host::Asked() const {
  std::vector<std::string> names;
  for (const auto &line : log_) {
    // Searching backwards from position 0 matches only at the start of the line, and 4 is the
    // length of "ask "; "ask CreateInstance" gives "CreateInstance".
    if (line.rfind("ask ", 0) == 0) names.push_back(line.substr(4));
  }
  return names;
}

std::vector<std::string> Host::Calls() const {
  std::vector<std::string> calls;
  for (const auto &line : log_) {
    // The complement of Asked: each log line lands in exactly one of the two lists, in its
    // original order.
    if (line.rfind("ask ", 0) != 0) calls.push_back(line);
  }
  return calls;
}

// --- Objects ----------------------------------------------------------------

REALobject Host::Track(std::unique_ptr<Object> object) {
  object->id = nextId_++;
  // The index is filled before the move, which empties `object`. Growth of objects_ moves only the
  // owning pointers, not the objects, so the handles stay valid.
  objectIndex_[object.get()] = object.get();
  objects_.push_back(std::move(object));
  return reinterpret_cast<REALobject>(objects_.back().get());
}

// Looks the address up instead of reading through it, so an unknown or null handle gives null
// rather than a crash.
Host::Object *Host::Find(REALobject object) const {
  auto it = objectIndex_.find(object);
  return it == objectIndex_.end() ? nullptr : it->second;
}

Host::String *Host::Find(REALstring text) const {
  auto it = stringIndex_.find(text);
  return it == stringIndex_.end() ? nullptr : it->second;
}

bool Host::IsObject(REALobject object) const { return Find(object) != nullptr; }
bool Host::IsString(REALstring text) const { return Find(text) != nullptr; }

REALobject Host::NewBlock(const std::vector<uint8_t> &bytes, bool sizeKnown, GuardedEdge edge) {
  auto o = std::make_unique<Object>();
  o->className = "MemoryBlock";
  o->madeByTest = true;
  o->bytes = std::make_unique<GuardedBytes>(bytes, edge);
  // A block made from a bare pointer reports -1 to the plugin, while its bytes still know their
  // real length: three bytes give 3 or -1 here, and Bytes returns three in both cases.
  o->size = sizeKnown ? static_cast<RBInteger>(bytes.size()) : -1;
  return Track(std::move(o));
}

REALobject Host::NewMemoryBlock(const std::vector<uint8_t> &bytes, GuardedEdge edge) {
  return NewBlock(bytes, true, edge);
}

REALobject Host::NewPointerBlock(const std::vector<uint8_t> &bytes, GuardedEdge edge) {
  return NewBlock(bytes, false, edge);
}

uint8_t *Host::Data(REALobject block) {
  Object *o = Find(block);
  // Asking for the data of something that is not a block is a mistake in the test, and there is no
  // sensible pointer to return.
  if (!o || !o->bytes) std::abort();
  return o->bytes->data();
}

std::vector<uint8_t> Host::Bytes(REALobject block) const {
  Object *o = Find(block);
  if (!o || !o->bytes) std::abort();
  const uint8_t *data = o->bytes->data();
  return std::vector<uint8_t>(data, data + o->bytes->size());
}

// False also for an unknown object or one without bytes, not only for damaged slack.
bool Host::GuardsIntact(REALobject block) const {
  Object *o = Find(block);
  return o && o->bytes && o->bytes->SlackIntact();
}

std::vector<REALobject> Host::TakeReached() {
  const CallLock lock(gCallLock);
  std::vector<REALobject> reached;
  // The swap empties the list, so the next call reports only blocks reached after this one.
  reached.swap(reached_);
  // `unique` drops only equal neighbours, hence the sort. Blocks reached as B, A, B come back once
  // each, ordered by address and not by call.
  std::sort(reached.begin(), reached.end());
  reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
  return reached;
}

void Host::SetWritable(REALobject block, bool writable) {
  // Plugin threads may open the same block through Operator_Convert meanwhile.
  const CallLock lock(gCallLock);
  Object *o = Find(block);
  if (o && o->bytes) o->bytes->SetWritable(writable);
}

// Covers blocks already released too, since they stay in objects_ until Reset.
std::vector<std::string> Host::DamagedBlocks() const {
  std::vector<std::string> damaged;
  for (const auto &o : objects_) {
    if (o->bytes && !o->bytes->SlackIntact()) {
      damaged.push_back(Name(reinterpret_cast<REALobject>(o.get())));
    }
  }
  return damaged;
}

REALobject Host::NewWindow(RBInteger handle) {
  auto o = std::make_unique<Object>();
  o->className = "Window";
  o->madeByTest = true;
  o->handle = handle;
  return Track(std::move(o));
}

// Only the pointer is stored, with no reference taken; TrueWindowOf adds one each time it hands
// the window out.
void Host::SetTrueWindow(REALobject window, REALobject trueWindow) {
  if (Object *o = Find(window)) {
    o->trueWindow = trueWindow;
    o->trueWindowSet = true;
  }
}

void Host::SetHandleReadable(REALobject window, bool readable) {
  if (Object *o = Find(window)) o->handleReadable = readable;
}

Host::PointValue Host::Point(REALobject point) const {
  Object *o = Find(point);
  return o ? o->point : PointValue{};
}

std::string Host::Name(REALobject object) const {
  if (!object) return "nil";
  Object *o = Find(object);
  if (!o) return "unknown-object";
  // The point class is shortened in the log, giving "Point#4"; other classes keep their full name.
  std::string kind = o->className == "REALbasic.Point" ? "Point" : o->className;
  return kind + "#" + std::to_string(o->id);
}

std::string Host::Name(REALstring text) const {
  if (!text) return "nil";
  String *s = Find(text);
  return s ? "String#" + std::to_string(s->id) : "unknown-string";
}

// Needs the right class and a declaration equal to the expected one character for character. A
// declaration in withheld_ is refused first, which lets a test play a host without that method.
REALproc Host::LoadObjectMethod(REALobject object, const char *declaration) {
  Note("REALLoadObjectMethod(" + Name(object) + ", " + Quote(declaration) + ")");
  Object *o = Find(object);
  if (!o || !declaration || withheld_.count(declaration)) return nullptr;
  std::string decl = declaration;
  if (o->className == "MemoryBlock" && decl == kOperatorConvert) {
    return reinterpret_cast<REALproc>(&MethodOperatorConvert);
  }
  if (o->className == "REALbasic.Point" && decl == kPointConstructor) {
    return reinterpret_cast<REALproc>(&MethodPointConstructor);
  }
  if (o->className == "Window" && decl == kTrueWindow) {
    return reinterpret_cast<REALproc>(&MethodTrueWindow);
  }
  return nullptr;
}

REALclassRef Host::ObjectType(const char *className) {
  Note("pluginObjectType(" + Quote(className) + ")");
  if (!className) return nullptr;
  // When the class is switched off the name falls through to the exception tags, matches none and
  // gives null.
  if (pointClassAvailable_ && std::strcmp(className, gPointClass.name) == 0) {
    return PointClassRef();
  }
  for (ClassTag &tag : gExceptionClasses) {
    if (std::strcmp(className, tag.name) == 0) return reinterpret_cast<REALclassRef>(&tag);
  }
  return nullptr;
}

// The new object's single reference belongs to the caller. Failures are logged too, with "-> nil",
// and leave no object behind.
REALobject Host::CreateInstance(REALclassRef cls) {
  const ClassTag *exception = ExceptionClass(cls);
  const char *name = cls == PointClassRef() ? gPointClass.name
                     : exception            ? exception->name
                     : cls                  ? "unknown"
                                            : "nil";
  std::string line = std::string("CreateInstance(") + name + ")";
  if (!createInstanceWorks_ || (cls != PointClassRef() && !exception)) {
    Note(line + " -> nil");
    return nullptr;
  }
  auto o = std::make_unique<Object>();
  o->className = name;
  // Tracked before it is logged, because the log line needs the id that Track assigns.
  REALobject object = Track(std::move(o));
  Note(line + " -> " + Name(object));
  return object;
}

// An exception starts with one reference, the plugin's, and gets a second here; the plugin's
// unlock brings it to 1 and TakeRaised to 0. An unknown object is logged but not kept as raised.
void Host::RaiseException(REALobject exception) {
  Note("RuntimeRaiseException(" + Name(exception) + ")");
  Object *o = Find(exception);
  if (!o) return;
  // The host holds the exception until the calling code sees it.
  ++o->references;
  raised_.push_back(exception);
}

RBBoolean Host::IsMainThread() {
  // A fixed answer set by the test wins over the comparison of threads.
  const bool answer = mainThreadAnswer_.value_or(std::this_thread::get_id() == mainThread_);
  Note(std::string(kIsXojoMainThread) + "() -> " + (answer ? "true" : "false"));
  return answer ? 1 : 0;
}

// Gives the class names in the order raised and drops the host's reference to each. The list is
// taken over first, so a second call returns nothing new.
std::vector<std::string> Host::TakeRaised() {
  std::vector<std::string> classes;
  std::vector<REALobject> raised;
  raised.swap(raised_);
  for (REALobject exception : raised) {
    if (Object *o = Find(exception)) classes.push_back(o->className);
    Release(exception);
  }
  return classes;
}

void *Host::ConvertToPtr(REALobject block) {
  if (logging_) Note(Name(block) + ".Operator_Convert()");
  Object *o = Find(block);
  // While reached blocks are noted, asking for the pointer also makes the block writable again. A
  // block the test made read-only therefore faults on a write through a pointer kept from earlier
  // until the plugin asks anew.
  if (o && o->bytes && noteReached_) {
    o->bytes->SetWritable(true);
    reached_.push_back(block);
  }
  // The pointer carries no reference and stays the same for the block's whole life.
  return o && o->bytes ? o->bytes->data() : nullptr;
}

void Host::ConstructPoint(REALobject point, RBInteger x, RBInteger y) {
  Note(Name(point) + ".Constructor(" + std::to_string(x) + ", " + std::to_string(y) +
                 ")");
  // The leading true records that the constructor ran, so a point built as (0, 0) differs from one
  // never constructed.
  if (Object *o = Find(point)) o->point = PointValue{true, x, y};
}

REALobject Host::TrueWindowOf(REALobject window) {
  Object *o = Find(window);
  // Three cases: the window that was set, which may be nil; the window itself when none was set;
  // nil for an unknown object.
  REALobject result = o ? (o->trueWindowSet ? o->trueWindow : window) : nullptr;
  Note(Name(window) + ".TrueWindow() -> " + Name(result));
  // The caller receives a reference of its own.
  if (Object *r = Find(result)) ++r->references;
  return result;
}

// Answers two properties, compared exactly: "Size" of a MemoryBlock and "Handle" of a Window. On
// failure *value is left as it was. A block made from a bare pointer succeeds with -1, so the
// caller must look at the value as well as the result.
RBBoolean Host::GetPropValueInteger(const char *entry, REALobject object, const char *property,
                                    RBInteger *value) {
  if (logging_) Note(std::string(entry) + "(" + Name(object) + ", " + Quote(property) + ")");
  Object *o = Find(object);
  if (!o || !property) return 0;
  if (o->className == "MemoryBlock" && std::strcmp(property, "Size") == 0) {
    if (value) *value = o->size;
    return 1;
  }
  if (std::strcmp(property, "Handle") != 0 || o->className != "Window" || !o->handleReadable) {
    return 0;
  }
  if (value) *value = o->handle;
  return 1;
}

// Reads straight through the handle without any check; null or a foreign pointer is not allowed
// here.
RBInteger Host::BlockSize(REALobject block) {
  return reinterpret_cast<const Object *>(block)->size;
}

RBInteger Host::MemoryBlockGetSize(REALobject block) {
  Note("memoryBlockGetSize(" + Name(block) + ")");
  Object *o = Find(block);
  // -1 stands both for something that is not a block and for a block of unknown size.
  return o && o->bytes ? o->size : -1;
}

void Host::UnlockObject(REALobject object) {
  Note("REALUnlockObject(" + Name(object) + ")");
  Release(object);
}

// --- Strings ----------------------------------------------------------------

REALstring Host::NewString(const std::string &bytes, uint32_t encoding) {
  auto s = std::make_unique<String>();
  s->bytes = bytes;
  s->encoding = encoding;
  // The test holds the first reference, which ReleaseTestObjects gives back; strings from
  // BuildString are left for their receiver to release.
  s->madeByTest = true;
  s->id = nextId_++;
  stringIndex_[s.get()] = s.get();
  strings_.push_back(std::move(s));
  return reinterpret_cast<REALstring>(strings_.back().get());
}

REALstring Host::BuildString(const char *bytes, int count, std::optional<uint32_t> encoding) {
  // The log line uses the arguments as they came, before the count is checked below.
  std::string line = encoding ? "REALBuildStringWithEncoding(" + Quote(bytes, count) + ", " +
                                    std::to_string(count) + ", " + Hex(*encoding) + ")"
                              : "REALBuildString(" + Quote(bytes, count) + ", " +
                                    std::to_string(count) + ")";
  auto s = std::make_unique<String>();
  // Null bytes or a count of 0 or less give an empty string, which is still tracked and still has
  // to be released.
  if (bytes && count > 0) s->bytes.assign(bytes, static_cast<size_t>(count));
  s->encoding = encoding;
  s->id = nextId_++;
  stringIndex_[s.get()] = s.get();
  strings_.push_back(std::move(s));
  REALstring result = reinterpret_cast<REALstring>(strings_.back().get());
  Note(line + " -> " + Name(result));
  return result;
}

std::string Host::Bytes(REALstring text) const {
  String *s = Find(text);
  return s ? s->bytes : std::string();
}

std::optional<uint32_t> Host::Encoding(REALstring text) const {
  String *s = Find(text);
  return s ? s->encoding : std::nullopt;
}

// Every successful fill must be matched by one DisposeStringData. On failure `out` is left
// untouched and nothing has to be disposed.
RBBoolean Host::GetStringData(REALstring text, uint32_t encoding, REALstringData *out) {
  Note("PluginGetStringData(" + Name(text) + ", " + Hex(encoding) + ")");
  String *s = Find(text);
  if (!s || !out || !stringDataWorks_) return 0;
  // The bytes as they are: the stand-in's strings are UTF-8 or ASCII, or
  // carry no encoding. A copy of its own, as the host hands out.
  // A zero byte after them, so that every fill has an address of its own.
  auto copy = std::make_unique<std::vector<char>>(s->bytes.begin(), s->bytes.end());
  // Added before the address is taken, because growing the vector can move its bytes. For "abc"
  // the copy has four bytes and the reported length is 3.
  copy->push_back('\0');
  out->data = copy->data();
  out->length = s->bytes.size();
  out->encoding = encoding;
  // Keyed by the data address, by which DisposeStringData finds the record again.
  stringData_[out->data] = StringData{Name(text), std::move(copy)};
  return 1;
}

void Host::DisposeStringData(REALstringData *data) {
  // Only the data address counts, so the plugin may pass a copy of the record. A second disposal
  // of the same data finds no entry and is recorded as an error.
  auto it = data ? stringData_.find(data->data) : stringData_.end();
  Note("PluginDisposeStringData(" + (it == stringData_.end() ? std::string("unknown") : it->second.owner) + ")");
  if (it == stringData_.end()) {
    overReleases_.push_back("PluginDisposeStringData of a record the host never filled");
    return;
  }
  stringData_.erase(it);
}

const void *Host::GetStringCFString(REALstring text, RBBoolean strip) {
  Note("REALGetStringCFString(" + Name(text) + ", " + std::to_string(strip) + ")");
  // Without a maker the plugin gets null. `strip` is only logged and does not change the result.
  if (!cfStringMaker_) return nullptr;
  return cfStringMaker_(Bytes(text));
}

// --- Accounting -------------------------------------------------------------

void Host::Release(REALobject object) {
  Object *o = Find(object);
  if (!o) {
    // Releasing nil is accepted silently; only an unknown handle that is not null is an error.
    if (object) overReleases_.push_back("release of an unknown object");
    return;
  }
  // The count never drops below 0, and the object stays in the table, so each release too many can
  // be reported by name.
  if (o->references <= 0) {
    overReleases_.push_back(Name(object) + " released with no reference left");
    return;
  }
  --o->references;
}

void Host::Release(REALstring text) {
  String *s = Find(text);
  if (!s) {
    if (text) overReleases_.push_back("release of an unknown string");
    return;
  }
  if (s->references <= 0) {
    overReleases_.push_back(Name(text) + " released with no reference left");
    return;
  }
  --s->references;
}

// Meant to run once, after the plugin's work: a second run would release the same objects again
// and record errors. Release does not change objects_ or strings_, so looping over them here is
// fine.
void Host::ReleaseTestObjects() {
  TakeRaised();  // what was raised has reached the calling code
  for (const auto &o : objects_) {
    if (o->madeByTest) Release(reinterpret_cast<REALobject>(o.get()));
  }
  for (const auto &s : strings_) {
    if (s->madeByTest) Release(reinterpret_cast<REALstring>(s.get()));
  }
}

// Answers 0 both for an unknown object and for one fully released; IsObject tells them apart.
int Host::References(REALobject object) const {
  Object *o = Find(object);
  return o ? o->references : 0;
}

int Host::References(REALstring text) const {
  String *s = Find(text);
  return s ? s->references : 0;
}

// Run it after ReleaseTestObjects, or the test's own references show up as leaks. A window whose
// TrueWindow result was never unlocked goes from 2 to 1 there and is reported as "Window#1 still
// has 1 reference(s)".
std::vector<std::string> Host::AccountingErrors() const {
  std::vector<std::string> errors = overReleases_;
  for (const auto &held : stringData_) {
    errors.push_back("PluginGetStringData(" + held.second.owner + ") never disposed");
  }
  for (const auto &o : objects_) {
    if (o->references != 0) {
      errors.push_back(Name(reinterpret_cast<REALobject>(o.get())) + " still has " +
                       std::to_string(o->references) + " reference(s)");
    }
  }
  for (const auto &s : strings_) {
    if (s->references != 0) {
      errors.push_back(Name(reinterpret_cast<REALstring>(s.get())) + " still has " +
                       std::to_string(s->references) + " reference(s)");
    }
  }
  return errors;
}

}  // namespace standin
