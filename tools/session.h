// One plugin loaded into the stand-in host, and calls of its members by name
// with words typed by the user: the work behind every mode of the
// command-line host.
#pragma once

#include <string>
#include <vector>

#include "catalog.h"
#include "values.h"

namespace xojohost {

// Exit codes of the command-line host.
constexpr int kExitOk = 0;
constexpr int kExitBadCall = 1;     // unknown member, wrong arity or argument
constexpr int kExitUsage = 2;       // bad options
constexpr int kExitBadPlugin = 3;   // not a loadable plugin, or it failed while loading or starting
constexpr int kExitCrashed = 4;     // a call (or the plugin between calls) faulted, aborted,
                                    // threw, exited or ran past the time limit
constexpr int kExitRaised = 5;      // the call raised an exception (OutOfBoundsException)

struct HistoryEntry {
  std::string label;  // what it was: the call's member, or the block's parameter
  Value value;
};

class Session {
 public:
  // Loads `path` and starts it; false with a one-line reason in *why.
  bool Load(const std::string &path, std::string *why);

  const std::vector<Owner> &Owners() const { return owners_; }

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
  std::vector<Form> FormsNamed(const std::string &owner, const std::string &name) const;
  std::string Show(const std::string &label, const Value &value, std::vector<std::string> *lines);

  void FindPlatformStandIn();

  std::unique_ptr<standin::PluginLibrary> library_;
  intptr_t (*newNativeWindow_)() = nullptr;  // the platform stand-in's, when the plugin brings one
  std::vector<Owner> owners_;
  std::vector<HistoryEntry> history_;
  bool keepHistory_ = false;
  bool trace_ = false;
  bool faulted_ = false;
  bool lastRaised_ = false;
};

// Splits a line typed in interactive mode into words: blanks separate words,
// double quotes keep text (blanks included) together, and "Name(a, b)" gives
// the words Name, a, b, with commas separating the arguments. False with the
// reason in *why (an unclosed quote or parenthesis).
bool SplitLine(const std::string &line, std::vector<Word> *words, std::string *why);

// A command-line argument as a word: one wrapped in double quotes is quoted.
Word ArgumentWord(const std::string &arg);

}  // namespace xojohost
