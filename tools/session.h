// One plugin loaded into the stand-in host, and calls of its members by name
// with words typed by the user: the work behind every mode of the
// command-line host.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "listing.h"
#include "plugin_loader.h"
#include "values.h"
#include "words.h"

namespace xojohost {

// Exit codes of the command-line host.
constexpr int kExitOk = 0;
constexpr int kExitBadCall = 1;     // unknown member, wrong arity or argument
constexpr int kExitUsage = 2;       // bad options
constexpr int kExitBadPlugin = 3;   // not a loadable plugin, or it failed while loading or starting
constexpr int kExitCrashed = 4;     // a call (or the plugin between calls) faulted, aborted,
                                    // threw, exited or ran past the time limit
constexpr int kExitRaised = 5;      // the call raised an exception (OutOfBoundsException)
constexpr int kExitOutput = 6;      // standard output closed, failing, or blocked past the limit

// The longest line of interactive mode, and the most the arguments of one
// call may hold together (counting a blank between two), in bytes.
constexpr size_t kLineLimit = size_t(1) << 20;

struct HistoryEntry {
  std::string label;  // what it was: the call's member, or the block's parameter
  Value value;
};

class Session {
 public:
  // Loads `path` and starts it; false with a one-line reason in *why.
  bool Load(const std::string &path, std::string *why);

  const std::vector<Owner> &Owners() const { return owners_; }

  // Unloads the plugin (its static destructors run) under the time limit,
  // then checks once more every MemoryBlock's guard slack; false with a
  // one-line reason in *why when the plugin wrote outside a block.
  bool Unload(std::string *why);

  // Calls a member. `words` starts with the member's name ("Endian32Swap",
  // "VornhaldBitwiseModule.Endian32Swap", "OSXDockTile.Label"), then its
  // arguments; "=" before the last argument marks an assignment. The lines to
  // print are appended to *lines; in keep-history mode each value shown is
  // numbered ($1, $2, ...) and can be passed again as "$N". False with a
  // one-line reason in *why.
  bool Call(const std::vector<Word> &words, std::vector<std::string> *lines, std::string *why);

  // Whether the last Call failed because the member raised an exception
  // (*why then reads "BitSet raised OutOfBoundsException").
  bool LastCallRaised() const { return lastRaised_; }

  void SetKeepHistory(bool keep) { keepHistory_ = keep; }
  void SetTrace(bool trace) { trace_ = trace; }
  const std::vector<HistoryEntry> &History() const { return history_; }
  // The last call failed because the plugin's function threw a C++
  // exception: the plugin may be in any state, so the session ends.
  bool Faulted() const { return faulted_; }

 private:
  struct Form {
    const Member *member;
    bool setter;  // a property's setter
    std::vector<standin::Parameter> parameters;
    std::string result;  // type name, empty for none
  };
  // A call as typed: "Owner.Name" or "Name", its arguments, and whether the
  // last one is assigned ("= value").
  struct CallWords {
    std::string typed;  // the first word, as typed
    std::string owner;  // empty when not given
    std::string name;
    std::vector<Word> args;
    bool assign = false;
  };
  bool ReadCallWords(const std::vector<Word> &words, CallWords *call, std::string *why);
  // Every form of the member named, of every owner unless one is given.
  std::vector<Form> FormsNamed(const std::string &owner, const std::string &name) const;
  bool FindForms(const CallWords &call, std::vector<Form> *forms, std::string *why) const;
  // The forms this host can call with as many arguments as given, all of
  // one owner.
  bool FittingForms(const CallWords &call, const std::vector<Form> &forms,
                    std::vector<const Form *> *fitting, std::string *why) const;
  // One word as an argument of `type`: $N, @N (of the values `before` it),
  // "new" for a window, or a value typed out.
  std::optional<Value> Argument(const Word &word, Type type, const std::vector<Value> &before,
                                std::string *reason) const;
  // Every word of the call as an argument of `form`; false with the first
  // word that does not convert.
  bool Arguments(const Form &form, const CallWords &call, std::vector<Value> *values,
                 std::string *error) const;
  // Calls the form's function in the plugin and reports what came of it.
  bool CallForm(const Form &form, const std::string &name, const std::vector<Value> &values,
                std::vector<std::string> *lines, std::string *why);
  void ShowArguments(const Form &form, const std::vector<Value> &values,
                     std::vector<std::string> *lines);
  std::string Show(const std::string &label, const Value &value, std::vector<std::string> *lines);

  void FindPlatformStandIn();
  // After a call: the guard slack of the blocks it was given or whose bytes
  // it reached, which are then closed for writing until a call is given
  // them again. False with the reason in *why.
  bool GuardsIntactAfter(const std::string &member, const std::vector<Value> &values,
                         std::string *why);
  // A string or object handle in a result that the host never made.
  bool ValidResult(const std::string &member, Type type, const Value &result, std::string *why) const;

  std::unique_ptr<standin::PluginLibrary> library_;
  std::string loadedPath_;
  intptr_t (*newNativeWindow_)() = nullptr;  // the platform stand-in's, when the plugin brings one
  std::vector<Owner> owners_;
  std::vector<HistoryEntry> history_;
  bool keepHistory_ = false;
  bool trace_ = false;
  bool faulted_ = false;
  bool lastRaised_ = false;
};

}  // namespace xojohost
