// VornhaldEvents in the library Linux ships, where there is no X display to
// ask (DISPLAY unset, or naming a display nobody serves) or no X library
// (the ARM and 32-bit x86 builds under qemu have none): the library loads
// and every method gives its neutral answer.
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "events_fixture.h"

namespace vhtest {
namespace {

using Strings = std::vector<std::string>;

// A display name whose socket nobody has made.
std::string UnservedDisplay() {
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

  void ExpectNeutral() {
    setMouse(10.9, -3.7);
    EXPECT_EQ(getMouse(), nullptr);
    EXPECT_EQ(cursorBlink(), 0);
    EXPECT_EQ(doubleClickTime(), 0);
    EXPECT_EQ(left(), 0);
    EXPECT_EQ(right(), 0);
    EXPECT_EQ(middle(), 0);
    EXPECT_EQ(doubleClickDistance(), 0);
    EXPECT_EQ(dragThreshold(), 0);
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

TEST_F(NoDisplay, EveryMethodAnswersNeutrallyWithoutDisplay) {
  unsetenv("DISPLAY");
  ExpectNeutral();
}

TEST_F(NoDisplay, EveryMethodAnswersNeutrallyWhenNobodyServesTheDisplay) {
  setenv("DISPLAY", UnservedDisplay().c_str(), 1);
  ExpectNeutral();
}

}  // namespace
}  // namespace vhtest
