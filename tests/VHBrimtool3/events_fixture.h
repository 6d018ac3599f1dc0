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
    setMouse = Find<void (*)(double, double)>(vh3::kSetMouse);
    getMouse = Find<REALobject (*)()>(vh3::kGetMouse);
    cursorBlink = Find<RBBoolean (*)()>(vh3::kCursorBlink);
    doubleClickTime = Find<RBInteger (*)()>(vh3::kDoubleClickTime);
    left = Find<RBBoolean (*)()>(vh3::kLeftButtonIsDown);
    right = Find<RBBoolean (*)()>(vh3::kRightButtonIsDown);
    middle = Find<RBBoolean (*)()>(vh3::kMiddleButtonIsDown);
    doubleClickDistance = Find<RBInteger (*)()>(vh3::kDoubleClickDistance);
    dragThreshold = Find<RBInteger (*)()>(vh3::kDragThreshold);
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
