// The command-line host runs its whole session (the load, every call, the
// interactive loop with its history and objects, the unload) in a child
// process, and waits for it in the parent. Whatever a plugin does to the
// process it runs in (a fault, abort, an uncaught exception, exit, a call or
// an unload routine that never returns, a thread that crashes later, a held
// stdio lock, a closed standard output, helper processes of its own) the
// parent sees how the child ended and what the child was doing then, turns
// that into one line on standard error and the host's own exit status, and
// ends every process the session left behind. Processes the session's
// processes leave are reaped as they end, during the session too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace xojohost {

// What the child is doing, as far as the parent needs to know.
enum class Stage : uint32_t {
  Tool,       // the host's own work before the plugin is loaded
  Loading,    // dlopen of the library: its static constructors run
  Starting,   // REALPluginMain
  Calling,    // a member's function
  Between,    // the host's own work after loading (plugin threads may still run)
  Printing,   // writing to standard output
  Reading,    // waiting for a line of input (never timed)
  Unloading,  // dlclose: the library's static destructors run
};

// In the child: marks the start of a stage and starts its time limit when it
// has one (loading, starting, calls, printing, unloading). `what` names the
// plugin code (the file being loaded or unloaded, the member called); the
// host's own stages keep naming the plugin code that ran last.
void EnterStage(Stage stage, const std::string &what = std::string());
// In the child: back to the host's own work (Stage::Between).
void LeaveStage();

// A stage for the lifetime of the object.
class InStage {
 public:
  explicit InStage(Stage stage, const std::string &what = std::string()) { EnterStage(stage, what); }
  ~InStage() { LeaveStage(); }
  InStage(const InStage &) = delete;
  InStage &operator=(const InStage &) = delete;
};
using InPlugin = InStage;

// In the child: writes `text` to standard output with write(2), never through
// stdio (whose lock a plugin thread may hold), under the Printing stage; what
// the plugin left in stdio's buffer goes first when its lock is free. A
// standard output that is closed, replaced behind the host's back or fails
// ends the session (kExitOutput; a reader that went away ends it quietly,
// as SIGPIPE ends any filter).
void PrintOut(const std::string &text);
// In the child: one line on standard error, "xojo-host: error: " and `why`
// made safe, with write(2).
void PrintError(const std::string &why);

// Runs `session` in a child process and returns the exit status to end with:
// the session's own when it returned, otherwise kExitBadPlugin (during the
// load), kExitOutput (standard output closed, failing or blocked) or
// kExitCrashed (anything the plugin did after loading) after printing one
// line naming what happened. `limitMs` bounds each timed stage (0: no limit);
// the child is killed when one runs longer. SIGTERM, SIGHUP, SIGINT and
// SIGQUIT (unless ignored from the start) end the session and every process
// it left, and then the host itself, by that signal: this never returns then.
int RunSupervised(uint32_t limitMs, const std::function<int()> &session);

}  // namespace xojohost
