/*
 * Loads a plugin library, finds out what it registered and runs typed calls against it. Load
 * checks the file, runs the plugin's entry point and fills owners_, where calls look up their
 * members, so it has to come first. Call passes its words through ReadCallWords, FindForms,
 * FittingForms and Arguments; CallForm then invokes the function, checks the memory it reached and
 * the handle it returned, and adds the values to the output lines. A step that fails returns false
 * with the reason in why. With history on, shown values also enter history_, from which later
 * calls draw.
 */
#include "session.h"

#include <cxxabi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <typeinfo>

#include "supervisor.h"

namespace xojohost {
namespace {

standin::Host &TheHost() { return standin::Host::Get(); }

using standin::SameName;

// File names in messages: whole, unless past what a path can be.
constexpr size_t kPathLimit = 4096;

// Line ends become spaces before the trailing spaces are trimmed, so "a\nb\n" comes out as "a b"
// and a final newline leaves nothing behind.
std::string OneLine(std::string text) {
  for (char &c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return OneSafeLine(text);
}

// The exception being handled, for a message: "a C++ exception
// (std::runtime_error: what it says)", "a C++ exception of type int".
std::string CurrentException() {
  std::string type = "an unknown type";
  // Works only while an exception is being handled: with none, the rethrow below would end the
  // process. The type pointer can be null for an exception that did not come from C++, which
  // leaves "an unknown type".
  if (const std::type_info *t = abi::__cxa_current_exception_type()) {
    int status = 0;
    char *name = abi::__cxa_demangle(t->name(), nullptr, nullptr, &status);
    // When demangling fails the mangled name is used. The demangled one is allocated with malloc
    // and belongs to the caller, hence the free, which accepts null.
    type = status == 0 && name ? name : t->name();
    std::free(name);
  }
  // Throwing the same exception again lets the handlers below tell a std::exception, which has a
  // message, from other types, of which only the type can be told.
  try {
    throw;
  } catch (const std::exception &e) {
    return "a C++ exception (" + Printable(type) + ": " + Printable(e.what()) + ")";
  } catch (...) {
    return "a C++ exception of type " + Printable(type);
  }
}

// Double is left out on purpose of the callers: Reuse turns an integer into a Double but refuses
// the other direction.
bool IsNumeric(Type t) { return t == Type::Integer || t == Type::Int32 || t == Type::Int16; }

// "an Int32", "a MemoryBlock".
std::string Article(Type t) {
  std::string word = TypeWord(t);
  return (word[0] == 'I' ? "an " : "a ") + word;
}

// A word meant as $N (a value of the history) or @N (an argument of the
// same call): the sigil and a digit, unquoted.
bool IsReference(const Word &w, char sigil) {
  // Quoting keeps "$1" an ordinary text, and a lone "$" or "$x" is no reference either.
  return !w.quoted && w.text.size() > 1 && w.text[0] == sigil &&
         std::isdigit(static_cast<unsigned char>(w.text[1]));
}

// N of such a word, which must be digits to its end ($1junk, $1.5 and @1x
// are no references); a number past any history reads as one too large.
bool ReferenceNumber(const Word &w, size_t *n) {
  *n = 0;
  // Starts past the sigil. Once the number is above 100000000 it stops growing, so a long run of
  // digits cannot overflow, yet the remaining characters are still checked.
  for (size_t i = 1; i < w.text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(w.text[i]))) return false;
    *n = *n > 100000000 ? *n : *n * 10 + static_cast<size_t>(w.text[i] - '0');
  }
  return true;
}

// An earlier value ($N) passed again as an argument of type `type`.
std::optional<Value> Reuse(const Value &earlier, Type type, std::string *why) {
  if (earlier.type == type) return earlier;
  if (IsNumeric(earlier.type) && IsNumeric(type)) {
    // The number goes through its decimal text so that ParseInteger applies the range of the
    // target type: 70000 reused as an Int16 is refused with "70000 does not fit an Int16", while
    // 70 passes.
    int bits = type == Type::Int16 ? 16 : type == Type::Int32 ? 32 : int(sizeof(RBInteger) * 8);
    int64_t v = 0;
    if (ParseInteger(std::to_string(earlier.integer), bits, &v)) {
      Value out = earlier;
      out.type = type;
      out.integer = v;
      return out;
    }
    *why = std::to_string(earlier.integer) + " does not fit " + Article(type);
    return std::nullopt;
  }
  // Widening to Double is accepted without a range check; integers beyond 2^53 may be rounded.
  if (type == Type::Double && IsNumeric(earlier.type)) {
    Value out;
    out.type = Type::Double;
    out.real = static_cast<double>(earlier.integer);
    return out;
  }
  *why = "it is " + Article(earlier.type) + ", not " + Article(type);
  return std::nullopt;
}

}  // namespace

// --- Loading ----------------------------------------------------------------------

bool Session::Load(const std::string &path, std::string *why) {
  standin::Host &host = TheHost();
  host.Reset();
  const std::string shown = Printable(path, kPathLimit);
  // A bare name means the current directory first: "Foo" is tried as "./Foo", and only if that is
  // absent does the build's own plugin of the name stand in. A path with a slash is taken as
  // given.
  std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  struct stat st {};
  if (stat(file.c_str(), &st) != 0 && path.find('/') == std::string::npos) {
    // A deliverable's name: the build's own plugin of that name.
    std::string built = standin::PluginPath(path);
    if (stat(built.c_str(), &st) == 0) file = built;
  }
  // Asked again because file may have changed above; st must describe the file that will be
  // opened, as the type check below reads it. stat follows links, so a link to a regular file
  // passes.
  if (stat(file.c_str(), &st) != 0) {
    *why = "cannot load " + shown + ": no such file";
    return false;
  }
  // Opening anything else could wait forever (a FIFO with no writer) or read
  // without end (a device).
  if (!S_ISREG(st.st_mode)) {
    const char *kind = S_ISDIR(st.st_mode)    ? "a directory"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "not a file";
    *why = "cannot load " + shown + ": it is " + kind + ", not a library file";
    return false;
  }
  // Kept before the library is opened, so that Unload can name it even when loading fails further
  // on.
  loadedPath_ = path;
  {
    InPlugin loading(Stage::Loading, path);
    library_ = std::make_unique<standin::PluginLibrary>(file);
  }
  if (!library_->Loaded()) {
    *why = "cannot load " + shown + " as a plugin library: " + OneLine(library_->Error());
    return false;
  }
  if (!library_->Symbol("REALPluginMain")) {
    *why = shown + " is not a Xojo plugin: it exports no REALPluginMain";
    return false;
  }
  {
    InPlugin starting(Stage::Starting, path);
    try {
      library_->Main();
    } catch (abi::__forced_unwind &) {
      // This is how the GNU C++ runtime unwinds a thread that is cancelled or exits. It has to
      // travel on: a catch-all that swallowed it would abort the process.
      throw;
    } catch (...) {
      *why = "REALPluginMain of " + shown + " threw " + CurrentException();
      return false;
    }
  }
  // The host's own work, outside the plugin's time limit.
  owners_ = ListOwners(host);
  // Uses library_ without a check, so it may run only after a successful load.
  FindPlatformStandIn();
  host.SetNoteReached(true);
  if (owners_.empty()) {
    *why = "REALPluginMain of " + shown + " registered no module and no class";
    return false;
  }
  return true;
}

bool Session::Unload(std::string *why) {
  if (library_) {
    // The library goes first and the blocks are checked after it, so a stray write made while the
    // plugin unloads is reported too.
    InPlugin unloading(Stage::Unloading, loadedPath_);
    library_.reset();
  }
  const std::vector<std::string> damaged = TheHost().DamagedBlocks();
  if (!damaged.empty()) {
    *why = "the plugin wrote outside " + damaged.front() + " (found at the end of the session)";
    return false;
  }
  return true;
}

// A plugin built here for another platform brings that platform's stand-in
// along as a dependency (VHBrimtool5's native build: AppKit and
// CoreFoundation). When it is there, the host's strings convert to its
// CoreFoundation strings and "new" makes one of its native windows, as the
// plugin's own tests arrange.
void Session::FindPlatformStandIn() {
  using MakeCFString = const void *(*)(const char *bytes, size_t length);
  auto makeCFString =
      reinterpret_cast<MakeCFString>(library_->Symbol("appkit_standin_NewStringFromUTF8"));
  if (makeCFString) {
    TheHost().SetCFStringMaker(
        [makeCFString](const std::string &bytes) { return makeCFString(bytes.data(), bytes.size()); });
  }
  // Null when the plugin brings no such function; Argument then refuses "new" with a message.
  newNativeWindow_ = reinterpret_cast<intptr_t (*)()>(library_->Symbol("appkit_standin_NewWindow"));
}

// --- Calls ------------------------------------------------------------------------

std::vector<Session::Form> Session::FormsNamed(const std::string &owner,
                                               const std::string &name) const {
  // A method gives one form, a property up to two: "Title as String" with both functions gives a
  // getter without parameters that returns a String, and a setter with one assigned parameter and
  // no result. The forms point at members inside owners_, which must not change while they are in
  // use.
  std::vector<Form> forms;
  for (const Owner &o : owners_) {
    // An empty owner matches all of them, so an unqualified name collects forms from every module
    // and class; FittingForms sorts out the clashes.
    if (!owner.empty() && !SameName(o.name, owner)) continue;
    for (const Member &m : o.members) {
      if (!m.valid || !SameName(m.declaration.name, name)) continue;
      if (m.IsProperty()) {
        if (m.function) forms.push_back({&m, false, {}, m.declaration.returnType});
        if (m.setter) {
          standin::Parameter value{"value", m.declaration.returnType, false, true};
          forms.push_back({&m, true, {value}, ""});
        }
      } else {
        forms.push_back({&m, false, m.declaration.parameters, m.declaration.returnType});
      }
    }
  }
  return forms;
}

std::string Session::Show(const std::string &label, const Value &value,
                          std::vector<std::string> *lines) {
  std::string text = FormatValue(value, TheHost());
  // Labels are parameter and member names: text from the plugin.
  const std::string shown = Printable(label, std::string::npos);
  if (keepHistory_) {
    // The raw label and value are stored, and only the printed label is escaped. The number is the
    // size after adding, so the first value is $1 and Argument subtracts one to find it.
    history_.push_back({label, value});
    std::string n = "$" + std::to_string(history_.size());
    lines->push_back(label.empty() ? n + " = " + text : n + " (" + shown + ") = " + text);
  } else {
    lines->push_back(label.empty() ? text : shown + " = " + text);
  }
  return text;
}

bool Session::ReadCallWords(const std::vector<Word> &words, CallWords *call, std::string *why) {
  if (words.empty() || words[0].text.empty()) {
    *why = "no member named";
    return false;
  }
  call->typed = words[0].text;
  call->name = words[0].text;
  // Split at the first dot: "Dock.Badge" gives owner "Dock" and name "Badge", and "a.b.c" gives
  // "a" and "b.c". The word as typed stays in call->typed for messages.
  if (size_t dot = call->name.find('.'); dot != std::string::npos) {
    call->owner = call->name.substr(0, dot);
    call->name = call->name.substr(dot + 1);
  }
  std::vector<Word> &args = call->args;
  args.assign(words.begin() + 1, words.end());
  // For "Dock.Badge = 5" the arguments are "=" and "5"; only the sign is removed, leaving 5 as the
  // last argument. A quoted "=" is an ordinary text.
  if (args.size() >= 2 && !args[args.size() - 2].quoted && args[args.size() - 2].text == "=") {
    call->assign = true;
    args.erase(args.end() - 2);
  }
  // An unquoted "=" still here is out of place, as in "x =" or "x = 1 2", where the word before
  // the last is not the sign.
  for (const Word &w : args) {
    if (!w.quoted && w.text == "=") {
      *why = "'=' stands only before the value assigned, as the last argument";
      return false;
    }
  }
  return true;
}

bool Session::FindForms(const CallWords &call, std::vector<Form> *forms, std::string *why) const {
  if (!call.owner.empty()) {
    bool known = false;
    // Checked apart from the member so that a mistyped owner gets its own message and not "unknown
    // member".
    for (const Owner &o : owners_) known = known || SameName(o.name, call.owner);
    if (!known) {
      *why = "unknown module or class '" + Printable(call.owner) + "'";
      return false;
    }
  }
  *forms = FormsNamed(call.owner, call.name);
  if (forms->empty()) {
    *why = "unknown member '" + Printable(call.typed) + "' (list shows the members)";
    return false;
  }
  return true;
}

bool Session::FittingForms(const CallWords &call, const std::vector<Form> &forms,
                           std::vector<const Form *> *fitting, std::string *why) const {
  const std::string typed = Printable(call.typed);
  std::vector<size_t> arities;
  bool assignable = false, instanceOnly = true;
  for (const Form &f : forms) {
    // Forms that take an assigned value last: property setters, and methods whose last parameter
    // is marked so. Instance members count here too, but are skipped just below.
    bool assigning = f.setter || (!f.parameters.empty() && f.parameters.back().assigns);
    assignable = assignable || assigning;
    if (!f.member->IsShared()) continue;
    instanceOnly = false;
    if (std::find(arities.begin(), arities.end(), f.parameters.size()) == arities.end()) {
      arities.push_back(f.parameters.size());
    }
    // With "=" only an assigning form fits. Without it a setter fits as well, so "Dock.Badge 5"
    // does the same as "Dock.Badge = 5".
    if (f.parameters.size() == call.args.size() && (!call.assign || assigning)) fitting->push_back(&f);
  }
  if (instanceOnly) {
    *why = "'" + typed + "' is an instance member; this host calls module and shared members only";
    return false;
  }
  if (fitting->empty()) {
    if (call.assign && !assignable) {
      *why = "'" + typed + "' cannot be assigned";
      return false;
    }
    std::sort(arities.begin(), arities.end());
    std::string counts;
    // Joins the sorted, distinct counts: 0, 1 and 3 read "0, 1 or 3".
    for (size_t i = 0; i < arities.size(); ++i) {
      if (i) counts += i + 1 == arities.size() ? " or " : ", ";
      counts += std::to_string(arities[i]);
    }
    bool one = arities.size() == 1 && arities[0] == 1;
    *why = "'" + typed + "' takes " + counts + (one ? " argument" : " arguments") + ", not " +
           std::to_string(call.args.size());
    return false;
  }
  // Only forms that fit are compared, so two owners sharing a name do not clash while their
  // argument counts differ. Several forms of one owner are fine: Call tries them in turn.
  const std::string &owner = (*fitting)[0]->member->owner;
  for (const Form *f : *fitting) {
    if (f->member->owner != owner) {
      *why = "'" + call.name + "' is ambiguous: write " + owner + "." + call.name + " or " +
             f->member->owner + "." + call.name;
      return false;
    }
  }
  return true;
}

std::optional<Value> Session::Argument(const Word &w, Type type, const std::vector<Value> &before,
                                       std::string *reason) const {
  if (IsReference(w, '$')) {
    size_t n = 0;
    if (!ReferenceNumber(w, &n)) {
      *reason = "'" + Printable(w.text) + "' is not a history reference ($ and a number)";
    } else if (n == 0 || n > history_.size()) {
      *reason = "there is no " + Printable(w.text) + " (history has " +
                std::to_string(history_.size()) + " values)";
    } else if (std::optional<Value> v = Reuse(history_[n - 1].value, type, reason)) {
      return v;
    } else {
      *reason = Printable(w.text) + ": " + *reason;
    }
    return std::nullopt;
  }
  // Unlike $N, which may convert between numeric types, @N needs exactly the same type. Only
  // arguments already converted are in before, so the second argument can name @1 but not @2.
  if (IsReference(w, '@')) {
    size_t n = 0;
    if (!ReferenceNumber(w, &n)) {
      *reason = "'" + Printable(w.text) + "' is not an argument reference (@ and a number)";
    } else if (n == 0 || n > before.size()) {
      *reason = Printable(w.text) + " must name an earlier argument of this call";
    } else if (before[n - 1].type != type) {
      *reason = Printable(w.text) + " is " + Article(before[n - 1].type) + ", not " + Article(type);
    } else {
      return before[n - 1];
    }
    return std::nullopt;
  }
  // Has to be unquoted and meant for a Window parameter; anywhere else "new" goes on to ParseValue
  // like other words.
  if (type == Type::Window && !w.quoted && w.text == "new") {
    if (!newNativeWindow_) {
      *reason = "this plugin brings no stand-in windows; give a window handle number";
      return std::nullopt;
    }
    Value v;
    v.type = Type::Window;
    v.object = TheHost().NewWindow(newNativeWindow_());
    return v;
  }
  return ParseValue(w, type, TheHost(), reason);
}

bool Session::Arguments(const Form &form, const CallWords &call, std::vector<Value> *values,
                        std::string *error) const {
  // Indexing the parameters by argument relies on FittingForms, which lets through only forms with
  // as many parameters as arguments. The values are added in order, so each argument can refer
  // back to those before it; the vector must start empty.
  for (size_t i = 0; i < call.args.size(); ++i) {
    const standin::Parameter &p = form.parameters[i];
    Type type = TypeFromName(p.type);
    std::string reason;
    std::optional<Value> v;
    if (type == Type::Unsupported || type == Type::Point) {
      reason = "this host cannot pass a " + p.type;
    } else {
      v = Argument(call.args[i], type, *values, &reason);
    }
    if (!v) {
      *error = "argument " + std::to_string(i + 1) + " of " + call.name + " (" +
               (p.extends ? "extends " : "") + p.name + " as " + p.type + "): " + reason;
      return false;
    }
    values->push_back(*v);
  }
  return true;
}

bool Session::CallForm(const Form &form, const std::string &name, const std::vector<Value> &values,
                       std::vector<std::string> *lines, std::string *why) {
  const std::string member = form.member->owner + "." + form.member->line;
  Type resultType = TypeFromName(form.result);
  const void *function = form.setter ? form.member->setter : form.member->function;
  // Marks where this call begins in the log, so that the trace shows only what the plugin asked
  // during it.
  size_t logStart = TheHost().Log().size();
  // Blocks are otherwise kept closed for writing; those passed are opened for this call, and
  // GuardsIntactAfter closes them again.
  for (const Value &v : values) {
    if (v.type == Type::MemoryBlock && v.object) TheHost().SetWritable(v.object, true);
  }
  Value result;
  bool invoked = false;
  try {
    // Ends with the try block, so checking and formatting the result do not run as the plugin's
    // stage.
    InPlugin call(Stage::Calling, member);
    invoked = Invoke(function, values, resultType, &result, why);
  } catch (abi::__forced_unwind &) {
    throw;
  } catch (...) {
    *why = member + " threw " + CurrentException();
    faulted_ = true;
    return false;
  }
  // Invoke declined the call and gave its reason, which gets the member's name in front. This does
  // not mark the session as faulted.
  if (!invoked) {
    *why = name + ": " + *why;
    return false;
  }
  if (trace_) {
    // What the plugin asked holds its own text (names, declarations).
    const auto &log = TheHost().Log();
    for (size_t i = logStart; i < log.size(); ++i) lines->push_back("host: " + OneSafeLine(log[i]));
  }
  // The guard check stands first because it also closes the blocks, which must happen whatever the
  // result is. The handle is checked before Show formats it, so an invalid one is reported and not
  // read.
  if (!GuardsIntactAfter(member, values, why) || !ValidResult(member, resultType, result, why)) {
    faulted_ = true;
    return false;
  }
  // An exception raised through the host is an ordinary outcome: it sets lastRaised_ and leaves
  // faulted_ alone, unlike a C++ exception or a damaged block. Only the first one is named.
  std::vector<std::string> raised = TheHost().TakeRaised();
  if (!raised.empty()) {
    lastRaised_ = true;
    *why = name + " raised " + raised.front();
    return false;
  }
  // The result comes before the arguments and so gets the lower number: a first call returning an
  // Integer and taking one block shows them as $1 and $2.
  if (resultType != Type::None) Show("", result, lines);
  ShowArguments(form, values, lines);
  return true;
}

bool Session::GuardsIntactAfter(const std::string &member, const std::vector<Value> &values,
                                std::string *why) {
  standin::Host &host = TheHost();
  std::vector<REALobject> reached = host.TakeReached();
  for (const Value &v : values) {
    // Passed blocks are added to those the host noted, since CallForm opened them all whether or
    // not the plugin reached them.
    if (v.type == Type::MemoryBlock && v.object) reached.push_back(v.object);
  }
  // A write beside a block, in the slack its inaccessible pages leave:
  // reported as the crash it would be on the other side of the block. Only
  // the blocks the call reached are checked; every other block is closed for
  // writing, so a pointer kept from an earlier call faults where it writes.
  std::string damaged;
  // Goes on after the first damaged block, because the rest still have to be closed; only the
  // first is named.
  for (REALobject block : reached) {
    if (damaged.empty() && !host.GuardsIntact(block)) damaged = host.Name(block);
    host.SetWritable(block, false);
  }
  if (!damaged.empty()) {
    *why = member + " crashed (wrote outside " + damaged + ")";
    return false;
  }
  return true;
}

bool Session::ValidResult(const std::string &member, Type type, const Value &result,
                          std::string *why) const {
  const standin::Host &host = TheHost();
  char address[32];
  // A null handle is let through as an empty result. Anything else must be known to the host,
  // since formatting it later would read through the pointer.
  if (type == Type::String && result.text && !host.IsString(result.text)) {
    std::snprintf(address, sizeof address, "%p", static_cast<const void *>(result.text));
    *why = member + " returned an invalid string handle (" + address + ", not one the host made)";
    return false;
  }
  if ((type == Type::MemoryBlock || type == Type::Window || type == Type::Point) && result.object &&
      !host.IsObject(result.object)) {
    std::snprintf(address, sizeof address, "%p", static_cast<const void *>(result.object));
    *why = member + " returned an invalid object handle (" + address + ", not one the host made)";
    return false;
  }
  return true;
}

void Session::ShowArguments(const Form &form, const std::vector<Value> &values,
                            std::vector<std::string> *lines) {
  // Every block passed, once, with the bytes the call left in it.
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i].type != Type::MemoryBlock) continue;
    bool earlier = false;
    // Compares by object: passing a, b, a shows two blocks, the first under its first parameter's
    // name. Several null blocks also count as one.
    for (size_t k = 0; k < i; ++k) earlier = earlier || values[k].object == values[i].object;
    if (!earlier) Show(form.parameters[i].name, values[i], lines);
  }
  // Windows join the history so a later call can pass the same one again.
  for (size_t i = 0; keepHistory_ && i < values.size(); ++i) {
    if (values[i].type == Type::Window && values[i].object) {
      Show(form.parameters[i].name, values[i], lines);
    }
  }
}

bool Session::Call(const std::vector<Word> &words, std::vector<std::string> *lines,
                   std::string *why) {
  // Cleared before anything can fail, so the flag speaks of this call alone, even when its words
  // are refused.
  lastRaised_ = false;
  CallWords call;
  std::vector<Form> forms;
  std::vector<const Form *> fitting;
  // Each step needs what the one before it filled in, and the first failure stops the chain with
  // its own message. The pointers in fitting lead into forms, so forms must not change from here
  // on.
  if (!ReadCallWords(words, &call, why) || !FindForms(call, &forms, why) ||
      !FittingForms(call, forms, &fitting, why)) {
    return false;
  }
  // The first form whose arguments all convert.
  std::string firstError;
  for (const Form *form : fitting) {
    std::vector<Value> values;
    std::string error;
    // With forms taking an Integer and a String, the word hello fails the first and reaches the
    // second. Once a form's arguments convert, its outcome is final and no other form is tried.
    if (Arguments(*form, call, &values, &error)) return CallForm(*form, call.name, values, lines, why);
    // When none converts, the message is about the form registered first. FittingForms leaves at
    // least one form, so there is an error to report.
    if (firstError.empty()) firstError = error;
  }
  *why = firstError;
  return false;
}

}  // namespace xojohost
