// VornhaldEvents in the library Linux ships (no stand-in under it): a fresh
// VHBrimtool3 for each test, started, with its nine methods found.
#pragma once

#include "plugin_fixture.h"

namespace vhtest {

class ShippedEvents : public PluginTest {
 protected:
  ShippedEvents() : PluginTest("VHBrimtool3", Build::kShipped) {}

  // The base class sets up first, and the plugin must be started before the lookups, because its
  // methods are registered during the start.
  void SetUp() override {
    PluginTest::SetUp();
    Start();
    // The function type is written by hand and must agree with the declaration beside it; a
    // mismatch would compile and then pass arguments or results wrongly.
    setMouse = Method<void (*)(double, double)>(kEvents, "SetMouse(x as Double,y as Double)");
    getMouse = Method<REALobject (*)()>(kEvents, "GetMouse() as REALbasic.Point");
    cursorBlink = Method<RBBoolean (*)()>(kEvents, "CursorBlink as Boolean");
    doubleClickTime = Method<RBInteger (*)()>(kEvents, "DoubleClickTime as Integer");
    left = Method<RBBoolean (*)()>(kEvents, "LeftButtonIsDown as Boolean");
    right = Method<RBBoolean (*)()>(kEvents, "RightButtonIsDown as Boolean");
    middle = Method<RBBoolean (*)()>(kEvents, "MiddleButtonIsDown as Boolean");
    doubleClickDistance = Method<RBInteger (*)()>(kEvents, "DoubleClickDistance() as Integer");
    dragThreshold = Method<RBInteger (*)()>(kEvents, "DragThreshold() as Integer");
    // Drops what the start logged, so that a test sees only the host calls it causes itself.
    host().ClearLog();
  }

  // Null until SetUp has filled them.
  void (*setMouse)(double, double) = nullptr;
  REALobject (*getMouse)() = nullptr;
  RBBoolean (*cursorBlink)() = nullptr;
  RBInteger (*doubleClickTime)() = nullptr;
  RBBoolean (*left)() = nullptr;
  RBBoolean (*right)() = nullptr;
  RBBoolean (*middle)() = nullptr;
  RBInteger (*doubleClickDistance)() = nullptr;
  RBInteger (*dragThreshold)() = nullptr;
};

}  // namespace vhtest
