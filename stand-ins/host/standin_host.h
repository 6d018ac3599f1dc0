// A stand-in for the Xojo host, for tests, the command-line host (xojo-host)
// and the Help generator. The registration records are in catalogue.h, the
// plugin loader in plugin_loader.h; this header brings both.
//
// It hands a plugin a resolver whose known entries a test chooses, logs in
// order every entry name asked and every entry or host method called (with
// its arguments), keeps a catalog of what was registered (full copies of the
// records, so every member can be compared, the zero ones included), and
// plays the host objects the plugins use: MemoryBlocks, REALbasic.Point,
// windows, strings with their bytes and encoding, and the exceptions a plugin
// raises. Every object and string carries a reference count, so a test can
// check that what a plugin created or released is accounted for.
//
// A MemoryBlock's bytes lie between inaccessible memory (1 MiB or more on
// each side), so a plugin that reads or writes outside a block faults at that
// instruction. One edge of the bytes touches the inaccessible memory (the
// end, unless the test chooses the start); the other faces the rest of a page,
// filled with kSlackByte, which GuardsIntact checks.
//
// A plugin may call the entries, the resolver and the objects' host methods
// from any number of threads at once; they take one lock. The test's own
// calls (making objects, reading the log) take none: a test makes its
// objects before its threads start and reads the results after they end.
//
// Log lines look like:
//   ask RegisterPluginVersion
//   RegisterPluginVersion(13)
//   PluginRegisterModule(VornhaldBitwiseModule)
//   REALLoadObjectMethod(MemoryBlock#1, "Operator_Convert() As Ptr")
//   MemoryBlock#1.Operator_Convert()
//   pluginObjectType("REALbasic.Point")
//   CreateInstance(REALbasic.Point) -> Point#2
//   Point#2.Constructor(10, -3)
//   REALBuildString("00 1A 2B 3C 4D 5E", 17) -> String#3
//   REALUnlockObject(Window#4)
//   REALGetPropValueInteger(MemoryBlock#1, "Size")
//   memoryBlockGetSize(MemoryBlock#1)
//   pluginObjectType("OutOfBoundsException")
//   CreateInstance(OutOfBoundsException) -> OutOfBoundsException#5
//   RuntimeRaiseException(OutOfBoundsException#5)
//   IsXojoMainThread() -> false
//   PluginGetStringData(String#6, 0x08000100)
//   PluginDisposeStringData(String#6)
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "catalogue.h"
#include "plugin_abi.h"
#include "plugin_loader.h"

namespace standin {

// Every host entry this stand-in can answer.
const std::vector<std::string> &AllEntryNames();

// The entry of newer hosts (2021r3 and later) that tells whether the caller
// runs on the host's main thread; unknown after Reset until a test Knows it.
constexpr const char *kIsXojoMainThread = "IsXojoMainThread";

// The declaration lines of the host methods the stand-in's objects have.
constexpr const char *kOperatorConvert = "Operator_Convert() As Ptr";
constexpr const char *kPointConstructor = "Constructor(x as Integer, y as Integer)";
constexpr const char *kTrueWindow = "TrueWindow() as Window";

// What the bytes between a MemoryBlock's start or end and the page edge hold.
constexpr uint8_t kSlackByte = 0x5A;  // 0 in the top bit, which BitSet(-8) would set

// Which edge of a MemoryBlock's bytes touches inaccessible memory.
enum class GuardedEdge { End, Start };

class Host {
 public:
  // The one stand-in host of the process (a resolver is a plain C function).
  static Host &Get();

  // Back to a new host: every entry known but "IsXojoMainThread", empty log
  // and catalog, no objects; the calling thread is the host's main thread.
  void Reset();

  // --- The resolver --------------------------------------------------------
  static void *Resolve(const char *name);  // hand this to REALPluginMain
  void KnowOnly(const std::vector<std::string> &names);
  void Forget(const std::string &name);
  void Know(const std::string &name);

  // --- The log -------------------------------------------------------------
  const std::vector<std::string> &Log() const { return log_; }
  std::vector<std::string> Asked() const;  // just the names asked of the resolver
  std::vector<std::string> Calls() const;  // everything but the "ask" lines
  void ClearLog() { log_.clear(); }
  void Note(const std::string &line) {
    if (logging_) log_.push_back(line);
  }
  // Off: nothing is logged (for benchmarks, whose calls would fill the log).
  // With the log off, "memoryBlockGetSize" costs what the host's own entry
  // does, a field read: it neither takes the lock nor looks the block up.
  void SetLogging(bool on) { logging_ = on; }
  bool Logging() const { return logging_; }

  // --- The catalog ---------------------------------------------------------
  const std::vector<ModuleRecord> &Modules() const { return modules_; }
  const std::vector<ClassRecord> &Classes() const { return classes_; }
  // Registered lines that are not valid declarations ("Owner: line: why").
  const std::vector<std::string> &Rejected() const { return rejected_; }
  const ModuleRecord *Module(const std::string &name) const;  // latest registration
  const ClassRecord *Class(const std::string &name) const;     // latest registration
  void ClearCatalogue();

  // The function of a module method or shared class method, found by owner
  // and exact declaration line; null when none is registered.
  const void *Function(const std::string &owner, const std::string &declaration) const;
  template <typename Fn>
  Fn FunctionAs(const std::string &owner, const std::string &declaration) const {
    return reinterpret_cast<Fn>(const_cast<void *>(Function(owner, declaration)));
  }

  // --- Objects -------------------------------------------------------------
  // New objects made by the test hold one reference, the test's.
  // A block of known size: its size ("memoryBlockGetSize", or the "Size"
  // property when a test makes the host forget that entry) is the byte count.
  REALobject NewMemoryBlock(const std::vector<uint8_t> &bytes,
                            GuardedEdge edge = GuardedEdge::End);
  // A block made from a bare Ptr to these bytes: its size is -1.
  REALobject NewPointerBlock(const std::vector<uint8_t> &bytes,
                             GuardedEdge edge = GuardedEdge::End);
  std::vector<uint8_t> Bytes(REALobject block) const;  // a copy
  uint8_t *Data(REALobject block);                      // the bytes themselves
  // Whether the slack bytes beside the block still hold kSlackByte.
  bool GuardsIntact(REALobject block) const;
  // Every block whose slack bytes changed ("MemoryBlock#2").
  std::vector<std::string> DamagedBlocks() const;
  // While on, the host notes each block whose bytes it hands a plugin
  // (Operator_Convert) and opens them for writing, so that a caller can check
  // just the blocks a call reached; TakeReached gives those noted since it
  // was last asked, once each, and forgets them. Plugin threads may add to
  // it meanwhile.
  void SetNoteReached(bool on) { noteReached_ = on; }
  std::vector<REALobject> TakeReached();
  // Whether a block's bytes (and the slack beside them) can be written: a
  // caller closes the blocks no call is working on, so that a write through
  // a pointer a plugin kept faults at the instruction that makes it.
  void SetWritable(REALobject block, bool writable);
  REALobject NewWindow(RBInteger handle);
  // What "TrueWindow() as Window" of `window` gives (itself, until set).
  void SetTrueWindow(REALobject window, REALobject trueWindow);
  // Whether the "Handle" property of `window` can be read.
  void SetHandleReadable(REALobject window, bool readable);
  // Host methods REALLoadObjectMethod answers with null.
  void WithholdMethod(const std::string &declaration) { withheld_.insert(declaration); }
  // The class reference pluginObjectType gives for "REALbasic.Point"; null to refuse.
  void SetPointClassAvailable(bool available) { pointClassAvailable_ = available; }
  // Whether CreateInstance makes objects.
  void SetCreateInstanceWorks(bool works) { createInstanceWorks_ = works; }

  // What "IsXojoMainThread" answers, once known: whether the caller is the
  // thread that last reset the host (none), or always `answer`.
  void SetMainThreadAnswer(std::optional<bool> answer) { mainThreadAnswer_ = answer; }

  // --- Exceptions ----------------------------------------------------------
  // "RuntimeRaiseException" keeps a reference to the exception until the
  // calling Xojo code would see it; this hands over what was raised since the
  // last time (class names, in order) and gives those references back.
  std::vector<std::string> TakeRaised();

  struct PointValue {
    bool constructed = false;
    RBInteger x = 0;
    RBInteger y = 0;
  };
  PointValue Point(REALobject point) const;

  std::string Name(REALobject object) const;  // "MemoryBlock#1", "nil"
  std::string Name(REALstring text) const;    // "String#3", "nil"
  bool IsObject(REALobject object) const;
  bool IsString(REALstring text) const;

  // --- Strings -------------------------------------------------------------
  // A string made by the test; it holds one reference, the test's.
  REALstring NewString(const std::string &bytes, uint32_t encoding = kEncodingUTF8);
  std::string Bytes(REALstring text) const;
  std::optional<uint32_t> Encoding(REALstring text) const;  // none: built without one
  // Whether "PluginGetStringData" gives a string's bytes (each fill is a
  // copy of them, held until "PluginDisposeStringData"; one never handed
  // back is an accounting error). Off: it answers false.
  void SetStringDataWorks(bool works) { stringDataWorks_ = works; }
  // How "REALGetStringCFString" turns a string's bytes into a CoreFoundation
  // string; the platform stand-in of a test sets it.
  void SetCFStringMaker(std::function<const void *(const std::string &bytes)> maker) {
    cfStringMaker_ = std::move(maker);
  }

  // --- Accounting ----------------------------------------------------------
  // Gives back one reference, as the test's own release.
  void Release(REALobject object);
  void Release(REALstring text);
  // Releases the reference the test holds on each object and string it made.
  void ReleaseTestObjects();
  int References(REALobject object) const;
  int References(REALstring text) const;
  // Once the test has released what it holds: every object or string still
  // referenced, and every release of something with no reference left.
  std::vector<std::string> AccountingErrors() const;

  // --- Called by the entries (public for the C trampolines) ----------------
  struct Object;
  struct String;
  void *Answer(const char *name);
  void RegisterModule(REALmoduleDefinition *module);
  void RegisterClass(REALclassDefinition *cls);
  REALproc LoadObjectMethod(REALobject object, const char *declaration);
  REALclassRef ObjectType(const char *className);
  REALobject CreateInstance(REALclassRef cls);
  REALstring BuildString(const char *bytes, int count, std::optional<uint32_t> encoding);
  const void *GetStringCFString(REALstring text, RBBoolean strip);
  RBBoolean GetStringData(REALstring text, uint32_t encoding, REALstringData *out);
  void DisposeStringData(REALstringData *data);
  RBBoolean GetPropValueInteger(const char *entry, REALobject object, const char *property,
                                RBInteger *value);
  void UnlockObject(REALobject object);
  void RaiseException(REALobject exception);
  RBInteger MemoryBlockGetSize(REALobject block);  // logged; -1 for anything but a block
  static RBInteger BlockSize(REALobject block);    // the field alone: a block of this host only
  void *ConvertToPtr(REALobject block);
  void ConstructPoint(REALobject point, RBInteger x, RBInteger y);
  REALobject TrueWindowOf(REALobject window);
  RBBoolean IsMainThread();

 private:
  Host();
  Object *Find(REALobject object) const;
  String *Find(REALstring text) const;
  std::vector<MethodRecord> CopyMethods(const std::string &owner, const REALmethodDefinition *m,
                                        size_t n);
  std::vector<PropertyRecord> CopyProperties(const std::string &owner, const REALproperty *p,
                                             size_t n);
  REALobject Track(std::unique_ptr<Object> object);
  REALobject NewBlock(const std::vector<uint8_t> &bytes, bool sizeKnown, GuardedEdge edge);

  std::set<std::string> known_;
  std::vector<std::string> log_;
  std::vector<ModuleRecord> modules_;
  std::vector<ClassRecord> classes_;
  std::vector<std::string> rejected_;
  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<std::unique_ptr<String>> strings_;
  // Every object and string by its address, so that a lookup costs the same
  // however many a long session has made.
  std::unordered_map<const void *, Object *> objectIndex_;
  std::unordered_map<const void *, String *> stringIndex_;
  std::vector<std::string> overReleases_;
  std::vector<REALobject> raised_;
  std::set<std::string> withheld_;
  bool pointClassAvailable_ = true;
  bool createInstanceWorks_ = true;
  int nextId_ = 1;
  bool logging_ = true;
  bool noteReached_ = false;
  std::vector<REALobject> reached_;
  std::function<const void *(const std::string &)> cfStringMaker_;
  struct StringData {
    std::string owner;  // "String#3"
    std::unique_ptr<std::vector<char>> bytes;
  };
  std::map<const void *, StringData> stringData_;  // by the address handed out
  bool stringDataWorks_ = true;
  std::thread::id mainThread_;
  std::optional<bool> mainThreadAnswer_;
};

}  // namespace standin
