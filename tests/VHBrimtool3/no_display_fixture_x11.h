// NoDisplay: VornhaldEvents in the library Linux ships, with DISPLAY as each
// test sets it (put back afterwards), and the check that every method gives
// its neutral answer.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "events_fixture.h"

namespace vhtest {

using Strings = std::vector<std::string>;

// A display name whose socket nobody has made.
inline std::string UnservedDisplay() {
  for (int n = 59999;; --n) {
    struct stat st;
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (stat(socket.c_str(), &st) != 0) return ":" + std::to_string(n);
  }
}

class NoDisplay : public ShippedEvents {
 protected:
  void SetUp() override {
    const char *display = getenv("DISPLAY");
    if (display) saved_ = display, hadDisplay_ = true;
    ShippedEvents::SetUp();
  }
  void TearDown() override {
    if (hadDisplay_) {
      setenv("DISPLAY", saved_.c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
    ShippedEvents::TearDown();
  }

  void ExpectNeutralAnswers() {
    setMouse(10.9, -3.7);
    EXPECT_EQ(getMouse(), nullptr);
    EXPECT_EQ(cursorBlink(), 0);
    EXPECT_EQ(doubleClickTime(), 0);
    EXPECT_EQ(left(), 0);
    EXPECT_EQ(right(), 0);
    EXPECT_EQ(middle(), 0);
    EXPECT_EQ(doubleClickDistance(), 0);
    EXPECT_EQ(dragThreshold(), 0);
  }

  void ExpectNeutral() {
    ExpectNeutralAnswers();
    // GetMouse made a Point, found no pointer, and gave the Point back.
    EXPECT_EQ(host().Calls(), (Strings{
                                  "pluginObjectType(\"REALbasic.Point\")",
                                  "CreateInstance(REALbasic.Point) -> Point#1",
                                  "REALLoadObjectMethod(Point#1, \"Constructor(x as Integer, "
                                  "y as Integer)\")",
                                  "REALUnlockObject(Point#1)",
                              }));
  }

 private:
  std::string saved_;
  bool hadDisplay_ = false;
};

}  // namespace vhtest
