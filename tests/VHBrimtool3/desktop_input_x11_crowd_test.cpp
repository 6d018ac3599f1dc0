// VornhaldEvents from eight threads at once against a real X server (an
// Xvfb display of the program's own, as in desktop_input_x11_test.cpp):
// the calls take turns on one connection, and the call whose turn it is
// runs the work of those queued behind it, so each call must still get its
// own answer. Labelled "threads": the ThreadSanitizer tier runs it too.
#include <atomic>
#include <vector>

#include "events_fixture.h"
#include "run_together.h"

// After GoogleTest: Xlib defines macros (None, Bool, ...) that its names use.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// libX11 (1.8) lets go of a display's lock in its I/O error handling and,
// when the connection's exit handler returns (as the plugin's does, when it
// lets its connection go at unload), the request that met the error lets
// go of it again: ThreadSanitizer reports that unlock in libX11.
extern "C" const char *__tsan_default_suppressions() { return "mutex:libX11.so.6\n"; }

namespace vhtest {
namespace {

class X11Crowd : public ShippedEvents {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "no X display: run under on_xvfb_x11.sh";
    ShippedEvents::SetUp();
  }
  void TearDown() override {
    ShippedEvents::TearDown();
    if (display_) XCloseDisplay(display_);
  }
  void Press(unsigned button, bool down) {
    XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
    XSync(display_, False);
  }

  Display *display_ = nullptr;
};

TEST_F(X11Crowd, EveryCallFromEightThreadsGetsItsOwnAnswer) {
  Press(1, true);  // left down, right up; no settings manager: 400 ms, 25
  std::vector<int> wrong(8, 0);
  RunTogether(8, [&](int t) {
    for (int i = 0; i < 400; ++i) {
      switch ((i + t) % 3) {
        case 0: wrong[t] += left() != 1; break;
        case 1: wrong[t] += right() != 0; break;
        default: wrong[t] += doubleClickTime() != 25; break;
      }
    }
  });
  Press(1, false);
  for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  EXPECT_EQ(left(), 0);
}

}  // namespace
}  // namespace vhtest
