// xojo-host: loads a Xojo plugin library the way the host does, lists what it
// registers, and calls its members with arguments from the command line or,
// in interactive mode, one call per line.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "session.h"

namespace {

using namespace xojohost;

const char kUsage[] = R"USAGE(usage: xojo-host [--trace] PLUGIN                   list its modules and classes
       xojo-host [--trace] PLUGIN MEMBER [ARG...]    call one member
       xojo-host [--trace] -i PLUGIN                 interactive: one call per line
       xojo-host --help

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
                         Size is -1, so a plugin cannot check indices on it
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

Errors are one line on standard error. Exit status: 0 success; 1 a bad call
(unknown member, wrong number or type of arguments, malformed hex; in
interactive mode, any line that failed); 2 bad options; 3 PLUGIN is not a
usable plugin (cannot be loaded, has no REALPluginMain, registers nothing);
4 the plugin crashed during a call (a fault, or a write beside a MemoryBlock);
5 the call raised an exception, printed as "BitSet raised
OutOfBoundsException" (nothing else is printed for that call).
)USAGE";

int Fail(int code, const std::string &why) {
  std::fflush(stdout);
  std::fprintf(stderr, "xojo-host: error: %s\n", why.c_str());
  return code;
}

void Print(const std::vector<std::string> &lines) {
  for (const auto &line : lines) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int Interactive(Session &session) {
  session.SetKeepHistory(true);
  bool tty = isatty(0);
  bool anyFailed = false;
  std::string line;
  for (;;) {
    if (tty) {
      std::printf("> ");
      std::fflush(stdout);
    }
    if (!std::getline(std::cin, line)) break;
    std::vector<Word> words;
    std::string why;
    if (!SplitLine(line, &words, &why)) {
      Fail(kExitBadCall, why);
      anyFailed = true;
      continue;
    }
    if (words.empty() || (!words[0].quoted && words[0].text[0] == '#')) continue;
    const std::string &command = words[0].quoted ? std::string() : words[0].text;
    if (words.size() == 1 && (command == "quit" || command == "exit")) break;
    if (words.size() == 1 && command == "help") {
      std::printf("%s", kUsage);
      continue;
    }
    if (words.size() == 1 && command == "list") {
      std::printf("%s", Listing(session.Owners()).c_str());
      continue;
    }
    if (words.size() == 1 && command == "history") {
      const auto &history = session.History();
      for (size_t i = 0; i < history.size(); ++i) {
        std::string label = history[i].label.empty() ? "" : " (" + history[i].label + ")";
        std::printf("$%zu%s = %s\n", i + 1, label.c_str(),
                    FormatValue(history[i].value, standin::Host::Get()).c_str());
      }
      continue;
    }
    std::vector<std::string> lines;
    bool ok = session.Call(words, &lines, &why);
    Print(lines);
    if (!ok) {
      Fail(kExitBadCall, why);
      anyFailed = true;
    }
  }
  if (tty) std::printf("\n");
  return anyFailed ? kExitBadCall : kExitOk;
}

}  // namespace

int main(int argc, char **argv) {
  bool trace = false, interactive = false;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::printf("%s", kUsage);
      return kExitOk;
    } else if (a == "--trace") {
      trace = true;
    } else if (a == "-i" || a == "--interactive") {
      interactive = true;
    } else if (a == "--") {
      ++i;
      break;
    } else if (a.size() > 1 && a[0] == '-') {
      return Fail(kExitUsage, "unknown option " + a + " (--help shows the usage)");
    } else {
      break;
    }
  }
  if (i >= argc) return Fail(kExitUsage, "no plugin given (--help shows the usage)");
  std::string path = argv[i++];
  if (interactive && i < argc) {
    return Fail(kExitUsage, "interactive mode reads its calls from standard input, not arguments");
  }

  InstallFaultHandler();
  Session session;
  session.SetTrace(trace);
  std::string why;
  if (!session.Load(path, &why)) return Fail(kExitBadPlugin, why);

  if (interactive) return Interactive(session);
  if (i >= argc) {
    std::printf("%s", Listing(session.Owners()).c_str());
    return kExitOk;
  }
  std::vector<Word> words;
  for (; i < argc; ++i) words.push_back(ArgumentWord(argv[i]));
  std::vector<std::string> lines;
  bool ok = session.Call(words, &lines, &why);
  Print(lines);
  return ok ? kExitOk : Fail(session.LastCallRaised() ? kExitRaised : kExitBadCall, why);
}
