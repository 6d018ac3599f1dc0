// The command-line host runs its whole session (the load, every call, the
// interactive loop with its history and objects) in a child process, and
// waits for it in the parent. Whatever a plugin does to the process it runs
// in (a fault, abort, an uncaught exception, exit, a call that never returns)
// the parent sees how the child ended and what the child was doing then, and
// turns that into one line on standard error and the host's own exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace xojohost {

// What the child is doing, as far as the parent needs to know.
enum class Stage : uint32_t {
  Tool,      // the host's own work before the plugin is loaded
  Loading,   // dlopen of the library: its static constructors run
  Starting,  // REALPluginMain
  Calling,   // a member's function
  Between,   // the host's own work between calls (plugin code may still run in its threads)
};

// In the child: marks the start of plugin code (`what` names it: the file
// being loaded, or the member called) and starts its time limit. Flushes
// standard output first, so that what was printed stays before an error line.
void EnterStage(Stage stage, const std::string &what);
// In the child: the plugin code marked last has returned.
void LeaveStage();

// Plugin code for the lifetime of the object.
class InPlugin {
 public:
  InPlugin(Stage stage, const std::string &what) { EnterStage(stage, what); }
  ~InPlugin() { LeaveStage(); }
  InPlugin(const InPlugin &) = delete;
  InPlugin &operator=(const InPlugin &) = delete;
};

// Runs `session` in a child process and returns the exit status to end with:
// the session's own when it returned, otherwise kExitBadPlugin (during the
// load) or kExitCrashed (during or between calls) after printing one line
// naming what the plugin did. `limitMs` bounds each stretch of plugin code
// (0: no limit); the child is killed when one runs longer.
int RunSupervised(uint32_t limitMs, const std::function<int()> &session);

}  // namespace xojohost
