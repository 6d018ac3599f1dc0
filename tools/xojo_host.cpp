// xojo-host: loads a Xojo plugin library the way the host does, lists what it
// registers, and calls its members with arguments from the command line or,
// in interactive mode, one call per line.
#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "line_reader.h"
#include "session.h"
#include "supervisor.h"

namespace {

using namespace xojohost;

// A raw string with its own delimiter, because the text holds backslashes (\xNN) and the sequence
// )" in the --trace paragraph, which would end a plain R"( literal early. Both --help and the
// interactive "help" print it, so the defaults, limits and exit statuses it lists must be kept in
// step with the code.
const char kUsage[] = R"USAGE(usage: xojo-host [OPTIONS] PLUGIN                   list its modules and classes
       xojo-host [OPTIONS] PLUGIN MEMBER [ARG...]    call one member
       xojo-host [OPTIONS] -i PLUGIN                 interactive: one call per line
       xojo-host --help
       xojo-host --version                          the suite's version
OPTIONS: --trace, --timeout SECONDS

Loads PLUGIN (a .so built for this machine, or a deliverable's name such as
VHBrimtool3 for the one this build made) as the Xojo host does: dlopen, then
REALPluginMain with the resolver of the project's stand-in host.

Listing prints each module and class with its members' declaration lines,
exactly as the plugin registered them.

MEMBER is a member's name, or Owner.Name when two owners share a name
(VornhaldBitwiseModule.BitTst, OSXDockTile.Label). Of overloaded forms, the
one taking as many arguments as given is called. A shared property is read
with no argument and assigned with one, written "OSXDockTile.Label = 3" or
"OSXDockTile.Label 3"; an "assigns" parameter is given the same way.

Each ARG is converted by its parameter's type in the declaration line:
  Integer, Int32, Int16  decimal (-8, 305419896) or hex bit pattern (0xFF00, &hFF00)
  Double                 1.5, -3.7, 1e3
  Boolean                True, False (or 1, 0)
  String                 the text as UTF-8 (encoding 0x08000100); nil is the
                         nil string; "nil" in double quotes is the text nil
  MemoryBlock            hex bytes: 5AC3, "5A C3", 5a-c3 ("" is an empty block);
                         printed back after the call as "name = 5A C3";
                         ptr:5AC3 is a block made from a bare Ptr, whose
                         Size is -1, so a plugin cannot check indices on it;
                         nil is the Nil block
  Window                 a window handle number (a stand-in window whose
                         Handle property is that number), nil, or new: a
                         native window of the platform stand-in that a
                         plugin built here for another platform brings
                         along (VHBrimtool5 and its AppKit stand-in)
  $N                     value N of the history (interactive mode)
  @N                     the same object as argument N of this call (one
                         MemoryBlock as both source and destination)

A result is printed in the host's terms: 2018915346, True, 1.5,
"3" (UTF-8) or "00 1A 2B 3C 4D 5E" (no encoding) with the string's encoding,
"" (nil) for the nil string, REALbasic.Point(10, -3), Nil.

Interactive mode reads one call per line, with words as above or written
Name(arg, arg); arguments in parentheses may hold blanks (BitTst(5A C3, 12)).
Every value shown is numbered $1, $2, ... and can be passed again; the
MemoryBlocks of a call are kept, so $N passes the same block on. Also:
  list       the modules and classes      history    every value so far
  help       this text                    quit       (or end of input)

--trace prints what the plugin asked of the stand-in host during each call
("host: REALBuildString(...)").

The plugin runs in a process of its own that xojo-host watches, so whatever
it does ends in one error line: a fault, abort(), an uncaught C++ exception,
exit() or _exit(), at any moment after it is loaded (in a thread of its own
too, even as the session ends), or a stage running longer than --timeout
SECONDS allows (60 by default, 0 for no limit; fractions such as 0.5
allowed). The limit counts each stage on its own: loading the library (its
static constructors), REALPluginMain, each call, each writing of output, and
unloading (its static destructors); never the host's own cataloguing of what
was registered, nor the wait for input in interactive mode. Processes the
plugin starts end with the session. The host writes its output and errors
itself, so a plugin thread holding stdio's locks cannot stop it.

Errors are one line on standard error. Text from the input or the plugin is
echoed with control characters, C1 controls and bytes that are not valid
UTF-8 as \xNN and a backslash as \\; a word longer than 80 characters is cut
there and ends in "...". A NUL byte in a word is an error. Names and
declaration lines in a listing, labels and --trace lines are escaped the
same way, never cut.

Limits: a line of interactive mode holds at most 1048576 bytes (1 MiB), and
so do the arguments of a call together; a longer one is an error (status 1)
and is never read into memory whole.

Exit status:
  0  success
  1  a bad call: unknown member, wrong number or type of arguments, malformed
     hex, a $N or @N that is not a whole reference ($1x), a NUL byte, a line
     or arguments past the limit; in interactive mode, any line that failed
  2  bad options
  3  PLUGIN is not a usable plugin: no such file, not a regular file (a
     directory, a FIFO, a device: refused before opening), cannot be loaded,
     has no REALPluginMain, registers nothing, or loading it or its
     REALPluginMain crashed, aborted, threw, exited or ran out of time
  4  a call crashed (a fault, or a write beside a MemoryBlock), aborted,
     threw a C++ exception, ended the process, ran out of time or returned
     a string or object handle the host never made; or the plugin did any of
     that between calls, in a thread, or while it was unloaded; in
     interactive mode the session ends there
  5  the call raised an exception through the host, printed as "BitSet raised
     OutOfBoundsException" (nothing else is printed for that call); in
     interactive mode the line counts as failed and the session goes on
  6  standard output is closed, was closed or replaced by the plugin, cannot
     be written, or a writing of output did not finish within --timeout (a
     reader that stopped reading); a reader that went away ends xojo-host
     quietly, by SIGPIPE, as it ends any filter
)USAGE";

// Hands the code back after printing, so a caller can report and leave in one "return Fail(...)".
// Interactive drops the result where a bad line must not end the session.
int Fail(int code, const std::string &why) {
  PrintError(why);
  return code;
}

// Adds the newline to each line here, so callers pass lines without one, and joins them so that a
// call's output goes out through a single PrintOut.
void Print(const std::vector<std::string> &lines) {
  std::string text;
  for (const auto &line : lines) text += line + "\n";
  PrintOut(text);
}

// Numbers values from 1, matching the $N the user types: history[0] is shown as $1. An empty
// history gives an empty string.
std::string History(const Session &session) {
  const auto &history = session.History();
  std::string text;
  for (size_t i = 0; i < history.size(); ++i) {
    // The npos limit escapes the label without ever cutting it, as the usage text promises for
    // labels.
    std::string label =
        history[i].label.empty() ? "" : " (" + Printable(history[i].label, std::string::npos) + ")";
    text += "$" + std::to_string(i + 1) + label + " = " +
            FormatValue(history[i].value, standin::Host::Get()) + "\n";
  }
  return text;
}

// A line of interactive mode that is one of its own commands (help, list,
// history): done here, true. Anything else is a call: false.
bool RunCommand(const Session &session, const std::vector<Word> &words) {
  // Quoting the word, or giving it arguments, turns it into a call, so a plugin member named
  // "list" stays reachable. "list()" also splits into the single word list and still runs the
  // command.
  if (words.size() != 1 || words[0].quoted) return false;
  const std::string &command = words[0].text;
  // The comparison is case-sensitive: "Help" is passed on as a call.
  if (command == "help") {
    PrintOut(kUsage);
  } else if (command == "list") {
    PrintOut(Listing(session.Owners()));
  } else if (command == "history") {
    PrintOut(History(session));
  } else {
    // A single unknown word is still meaningful as a call, such as reading a shared property or
    // calling a member without arguments.
    return false;
  }
  return true;
}

// Reads and runs lines until end of input, quit or a fault. Bad lines are reported and remembered
// in anyFailed, which decides the status at the end.
int Interactive(Session &session) {
  // Must come before the first call, since $N in later lines refers to values kept from earlier
  // ones.
  session.SetKeepHistory(true);
  // Tests standard input, not output: piped input gets no prompts, so the output then holds only
  // results.
  bool tty = isatty(0);
  bool anyFailed = false;
  LineReader input(0, kLineLimit);
  std::string line;
  // The count advances in the loop header, so lines skipped by "continue" (comments, errors,
  // commands) are counted too and the number in the message below matches the input.
  for (size_t number = 1;; ++number) {
    if (tty) PrintOut("> ");
    LineReader::Result read = input.Next(&line);
    if (read == LineReader::Result::End) break;
    if (read == LineReader::Result::TooLong) {
      Fail(kExitBadCall, "line " + std::to_string(number) + " is longer than " +
                             std::to_string(kLineLimit) + " bytes, the most a line may hold");
      anyFailed = true;
      continue;
    }
    std::vector<Word> words;
    std::string why;
    // A line that cannot be split is dropped whole; nothing of it reaches the plugin.
    if (!SplitLine(line, &words, &why)) {
      Fail(kExitBadCall, why);
      anyFailed = true;
      continue;
    }
    // Blank lines and lines whose first word starts with an unquoted # are skipped without
    // counting as failures, so a script piped in may hold comments.
    if (words.empty() || (!words[0].quoted && words[0].text[0] == '#')) continue;
    // A quoted first word becomes an empty command, so "quit" in quotes is a call and does not end
    // the session. The conditional yields a temporary string, which the reference keeps alive
    // until the end of this iteration.
    const std::string &command = words[0].quoted ? std::string() : words[0].text;
    if (words.size() == 1 && (command == "quit" || command == "exit")) break;
    if (RunCommand(session, words)) continue;
    std::vector<std::string> lines;
    bool ok = session.Call(words, &lines, &why);
    // Printed before the outcome is looked at, so lines gathered by a failing call still appear
    // ahead of its error.
    Print(lines);
    // A fault ends the session at once, since the plugin's state can no longer be relied on;
    // RunSession sees this status and skips the unload.
    if (!ok && session.Faulted()) return Fail(kExitCrashed, why);
    if (!ok) {
      Fail(kExitBadCall, why);
      anyFailed = true;
    }
  }
  if (tty) PrintOut("\n");
  // Any failed line gives the bad-call status, including a call that raised an exception; only the
  // one-call mode reports kExitRaised.
  return anyFailed ? kExitBadCall : kExitOk;
}

// The calls of the session: a listing, one call, or interactive mode.
int RunCalls(Session &session, bool interactive, const std::vector<std::string> &call) {
  if (interactive) return Interactive(session);
  if (call.empty()) {
    PrintOut(Listing(session.Owners()));
    return kExitOk;
  }
  std::vector<Word> words;
  // Keeps the quoting that survives the shell: an argument typed as '"nil"' arrives with its
  // double quotes and becomes the quoted text nil, while a bare nil stays unquoted.
  for (const std::string &arg : call) words.push_back(ArgumentWord(arg));
  std::vector<std::string> lines;
  std::string why;
  bool ok = session.Call(words, &lines, &why);
  Print(lines);
  if (ok) return kExitOk;
  // Checked before LastCallRaised, so a call that both raised and faulted is reported as a crash.
  if (session.Faulted()) return Fail(kExitCrashed, why);
  return Fail(session.LastCallRaised() ? kExitRaised : kExitBadCall, why);
}

// Everything after the options, run in the supervised child process.
int RunSession(const std::string &path, bool interactive, bool trace,
               const std::vector<std::string> &call) {
  Session session;
  session.SetTrace(trace);
  std::string why;
  // A failed load does not return here: the flow goes on to Unload below, which therefore has to
  // cope with a session whose Load failed.
  int status = session.Load(path, &why) ? RunCalls(session, interactive, call)
                                        : Fail(kExitBadPlugin, why);
  // After a fault the plugin may be in any state: the session just ends.
  if (status == kExitCrashed) return status;
  // A failure while unloading replaces whatever status came before, even success, because the
  // plugin's own code can still run at this point.
  if (!session.Unload(&why)) return Fail(kExitCrashed, why);
  return status;
}

// "--timeout" SECONDS: a whole or decimal number, 0 for none, up to a week.
bool ParseTimeout(const std::string &text, uint32_t *ms) {
  // Only digits and dots pass, which keeps out forms strtod would accept: signs, exponents, hex,
  // "inf" and "nan".
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char *end = nullptr;
  double seconds = std::strtod(text.c_str(), &end);
  // The end check rejects "1.2.3" and a lone ".", which pass the character filter. The upper bound
  // of 604800 seconds is 604800000 ms, which fits in 32 bits.
  if (*end != '\0' || !(seconds >= 0) || seconds > 7 * 24 * 3600) return false;
  *ms = static_cast<uint32_t>(seconds * 1000 + 0.5);
  // Zero means no limit, so a tiny positive value must not round down to it: 0.0001 s comes to 0
  // ms and is raised to 1.
  if (*ms == 0 && seconds > 0) *ms = 1;
  return true;
}

constexpr uint32_t kDefaultTimeoutMs = 60 * 1000;

struct Options {
  bool help = false;
  bool version = false;
  bool trace = false;
  bool interactive = false;
  uint32_t timeoutMs = kDefaultTimeoutMs;
  std::string path;               // the plugin
  std::vector<std::string> call;  // the member and its arguments, if any
};

// The command line; false with the reason in *why when it is not usable.
bool ParseOptions(int argc, char **argv, Options *options, std::string *why) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      // Returns at once, so help needs no plugin and later arguments are not examined.
      options->help = true;
      return true;
    } else if (a == "--version") {
      options->version = true;
      return true;
    } else if (a == "--trace") {
      options->trace = true;
    } else if (a == "-i" || a == "--interactive") {
      options->interactive = true;
    } else if (a == "--timeout" || a.rfind("--timeout=", 0) == 0) {
      // "--timeout=" is 10 characters long, so "--timeout=0.5" yields "0.5". The two-word form
      // consumes the next argument; when there is none, the empty value is refused by
      // ParseTimeout.
      std::string value = a == "--timeout" ? (i + 1 < argc ? argv[++i] : "") : a.substr(10);
      if (!ParseTimeout(value, &options->timeoutMs)) {
        *why = "--timeout takes a number of seconds (0 for no limit), not '" + Printable(value) + "'";
        return false;
      }
    } else if (a == "--") {
      // The break skips the loop's own increment, so "--" is stepped over here. What follows is
      // the plugin path even if it starts with a dash.
      ++i;
      break;
    } else if (a.size() > 1 && a[0] == '-') {
      *why = "unknown option " + Printable(a) + " (--help shows the usage)";
      return false;
    } else {
      // Options end at the first other word (a lone "-" included), so an argument such as -8 after
      // the member's name is never taken for an option.
      break;
    }
  }
  if (i >= argc) {
    *why = "no plugin given (--help shows the usage)";
    return false;
  }
  options->path = argv[i++];
  if (options->interactive && i < argc) {
    *why = "interactive mode reads its calls from standard input, not arguments";
    return false;
  }
  // Empty when only the plugin was named, which RunCalls takes as a request for the listing.
  options->call.assign(argv + i, argv + argc);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  Options o;
  std::string why;
  if (!ParseOptions(argc, argv, &o, &why)) return Fail(kExitUsage, why);
  size_t callBytes = 0;
  // Counts one separator per word, as if the call were typed on a line. BitTst 5AC3 12 gives 7 + 5
  // + 3 = 15, one more than the line's 14 bytes, hence the + 1 and - 1 below.
  for (const std::string &word : o.call) callBytes += word.size() + 1;
  if (callBytes > kLineLimit + 1) {
    return Fail(kExitBadCall, "the call's arguments hold " + std::to_string(callBytes - 1) +
                                  " bytes; they may hold " + std::to_string(kLineLimit) +
                                  " together");
  }
  if (o.help) {
    PrintOut(kUsage);
    return kExitOk;
  }
  if (o.version) {
    std::printf("xojo-host (VHBrimtool) %s\n", VH_VERSION);
    return kExitOk;
  }
  // The lambda holds o by reference, which is sound because o outlives the RunSupervised call.
  return RunSupervised(o.timeoutMs, [&] { return RunSession(o.path, o.interactive, o.trace, o.call); });
}
