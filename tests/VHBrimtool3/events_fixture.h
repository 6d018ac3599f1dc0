// VornhaldEvents' nine methods, found in a started VHBrimtool3: WithEvents
// adds them to any VHBrimtool3 fixture (FindEvents after each start, since a
// start registers them again). ShippedEvents is the library Linux ships (no
// stand-in under it), started, with its methods found.
#pragma once

#include "brimtool3_fixture.h"

namespace vhtest {

template <typename Fixture>
class WithEvents : public Fixture {
 protected:
  using Fixture::Fixture;

  void FindEvents() {
    setMouse = Find<void (*)(double, double)>("SetMouse(x as Double,y as Double)");
    getMouse = Find<REALobject (*)()>("GetMouse() as REALbasic.Point");
    cursorBlink = Find<RBBoolean (*)()>("CursorBlink as Boolean");
    doubleClickTime = Find<RBInteger (*)()>("DoubleClickTime as Integer");
    left = Find<RBBoolean (*)()>("LeftButtonIsDown as Boolean");
    right = Find<RBBoolean (*)()>("RightButtonIsDown as Boolean");
    middle = Find<RBBoolean (*)()>("MiddleButtonIsDown as Boolean");
    doubleClickDistance = Find<RBInteger (*)()>("DoubleClickDistance() as Integer");
    dragThreshold = Find<RBInteger (*)()>("DragThreshold() as Integer");
  }

  void (*setMouse)(double, double) = nullptr;
  REALobject (*getMouse)() = nullptr;
  RBBoolean (*cursorBlink)() = nullptr;
  RBInteger (*doubleClickTime)() = nullptr;
  RBBoolean (*left)() = nullptr;
  RBBoolean (*right)() = nullptr;
  RBBoolean (*middle)() = nullptr;
  RBInteger (*doubleClickDistance)() = nullptr;
  RBInteger (*dragThreshold)() = nullptr;

 private:
  template <typename Fn>
  Fn Find(const char *line) {
    return this->template Method<Fn>(kEvents, line);
  }
};

class ShippedEvents : public WithEvents<PluginTest> {
 protected:
  ShippedEvents() : WithEvents<PluginTest>("VHBrimtool3", Build::kShipped) {}

  void SetUp() override {
    PluginTest::SetUp();
    Start();
    FindEvents();
    host().ClearLog();
  }
};

}  // namespace vhtest
