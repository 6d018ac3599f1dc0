// An Xvfb (1280x1024, no TCP) on a free display, started for a benchmark
// program and ended with it; and the set-up both X11 benchmarks share.
#pragma once

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "plugin_loader.h"
#include "standin_host.h"

// After the project's headers: Xlib defines macros (None, Bool, ...).
#include <X11/Xlib.h>

namespace bench {

// An Xvfb on a free display, ended with the program.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", static_cast<char *>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    ssize_t n = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    if (n > 0) display_ = ":" + std::to_string(atoi(number));
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string &Name() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The benchmarks' world: an Xvfb, DISPLAY naming it, a connection of the
// program's own to it, and VHBrimtool3 started on the stand-in host (its
// log off). Ready() says whether all of it came up (else it printed why).
class OnXvfb {
 public:
  OnXvfb() {
    if (xvfb_.Name().empty()) {
      fprintf(stderr, "cannot start Xvfb\n");
      return;
    }
    setenv("DISPLAY", xvfb_.Name().c_str(), 1);
    display_ = XOpenDisplay(nullptr);
    standin::Host::Get().Reset();
    plugin_.reset(new standin::PluginLibrary(standin::PluginPath("VHBrimtool3")));
    if (!display_ || !plugin_->Main()) {
      fprintf(stderr, "cannot open the display or start VHBrimtool3: %s\n",
              plugin_->Error().c_str());
      return;
    }
    standin::Host::Get().SetLogging(false);
    ready_ = true;
  }
  bool Ready() const { return ready_; }
  Display *display() const { return display_; }
  template <typename Fn>
  Fn Events(const char *line) const {
    return standin::Host::Get().FunctionAs<Fn>("VornhaldEvents", line);
  }

 private:
  Xvfb xvfb_;
  Display *display_ = nullptr;
  std::unique_ptr<standin::PluginLibrary> plugin_;
  bool ready_ = false;
};

}  // namespace bench
