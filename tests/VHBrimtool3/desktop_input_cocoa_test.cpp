// VornhaldEvents on macOS, the Mach-O's own x86_64 code, against the AppKit
// and CoreGraphics stand-in: the exact messages and calls each method makes,
// the conversion from AppKit's bottom-left screen coordinates to the key
// window's top-left content coordinates, and the fixed answers.
#include <limits>
#include <optional>
#include <thread>
#include <type_traits>

#include "appkit_standin.h"
#include "events_fixture.h"

namespace vhtest {
namespace {

using Strings = std::vector<std::string>;
using appkit_standin::Rect;

class CocoaDesktopInput : public WithEvents<Brimtool3> {
 protected:
  void SetUp() override {
    appkit_standin::Reset();
    Brimtool3::SetUp();
    Start();
    FindEvents();
    host().ClearLog();
    appkit_standin::ClearCalls();
  }
  void TearDown() override {
    EXPECT_EQ(appkit_standin::Errors(), Strings());
    EXPECT_EQ(appkit_standin::LiveEvents(), 0);
    Brimtool3::TearDown();
  }

  static int Count(const Strings &lines, const std::string &prefix) {
    int n = 0;
    for (const auto &line : lines) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  // A key window whose frame is `frame` with a 28-point title bar.
  static void KeyWindow(const Rect &frame) {
    auto window = appkit_standin::NewWindow();
    appkit_standin::SetWindowFrame(window, frame, 28);
    appkit_standin::SetKeyWindow(window);
  }
};

TEST_F(CocoaDesktopInput, SetMouseWarpsThePointerToTruncatedGlobalCoordinates) {
  struct Case {
    double x, y;
    const char *call;
  } cases[] = {
      {10.9, -3.7, "CGWarpMouseCursorPosition({10, -3})"},
      {-0.5, 0.999, "CGWarpMouseCursorPosition({0, 0})"},
      {1e12, std::numeric_limits<double>::quiet_NaN(),
       "CGWarpMouseCursorPosition({2.14748e+09, 0})"},
  };
  for (const Case &c : cases) {
    appkit_standin::ClearCalls();
    setMouse(c.x, c.y);
    EXPECT_EQ(appkit_standin::Calls(), Strings{c.call});
  }
  setMouse(1e12, -1e12);
  // The truncated coordinates as AppKit's CGFloat holds them (a float on
  // 32-bit macOS: 2^31 - 1 rounds to 2^31).
  using CocoaFloat = std::conditional_t<sizeof(void *) == 8, double, float>;
  EXPECT_EQ(appkit_standin::Pointer().x, static_cast<double>(static_cast<CocoaFloat>(2147483647)));
  EXPECT_EQ(appkit_standin::Pointer().y, -2147483648.0);
}

TEST_F(CocoaDesktopInput, GetMouseIsThePointerFromTheTopLeftOfTheKeyWindowsContent) {
  // Main display 900 points high; a 300 x 150 frame at (100, 200) from the
  // bottom left: content 300 x 122, its top edge 900 - 322 = 578 from the top.
  KeyWindow(Rect{100, 200, 300, 150});
  appkit_standin::SetPointer(150.75, 600.5);
  REALobject point = getMouse();
  ASSERT_NE(point, nullptr);
  standin::Host::PointValue value = host().Point(point);
  EXPECT_TRUE(value.constructed);
  EXPECT_EQ(value.x, 50);
  EXPECT_EQ(value.y, 22);
  EXPECT_EQ(appkit_standin::Calls(),
            (Strings{
                "app keyWindow -> window1",
                "window1 frame -> {100, 200, 300, 150}",
                "window1 contentRectForFrameRect: {100, 200, 300, 150} -> {100, 200, 300, 122}",
                "CGMainDisplayID() -> 1",
                "CGDisplayBounds(1) -> {0, 0, 1440, 900}",
                "CGEventCreate(NULL) -> event1",
                "CGEventGetLocation(event1) -> {150.75, 600.5}",
                "CFRelease(event1)",
            }));
  EXPECT_EQ(host().Calls(), (Strings{
                                "pluginObjectType(\"REALbasic.Point\")",
                                "CreateInstance(REALbasic.Point) -> Point#1",
                                "REALLoadObjectMethod(Point#1, \"Constructor(x as Integer, y as "
                                "Integer)\")",
                                "Point#1.Constructor(50, 22)",
                            }));
  host().Release(point);
}

TEST_F(CocoaDesktopInput, GetMouseTruncatesTowardZeroAndIsNegativeOutsideTheWindow) {
  struct Case {
    Rect display;
    double px, py;
    RBInteger x, y;
  } cases[] = {
      {{0, 0, 1440, 900}, 99.5, 577.5, 0, 0},       // just above and left: -0.5 truncates to 0
      {{0, 0, 1440, 900}, 40.25, 500, -59, -78},    // above and to the left
      {{0, 0, 1440, 900}, 450, 800, 350, 222},      // below and to the right
      {{0, 0, 1920, 1080}, 100, 758, 0, 0},         // another main display height
  };
  for (const Case &c : cases) {
    appkit_standin::Reset();
    KeyWindow(Rect{100, 200, 300, 150});
    appkit_standin::SetMainDisplayBounds(c.display);
    appkit_standin::SetPointer(c.px, c.py);
    REALobject point = getMouse();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(host().Point(point).x, c.x) << c.px << ", " << c.py;
    EXPECT_EQ(host().Point(point).y, c.y) << c.px << ", " << c.py;
    host().Release(point);
  }
}

TEST_F(CocoaDesktopInput, GetMouseIsNilWithoutAKeyWindowOrAnEvent) {
  // No key window: the pointer is not read, the Point is given back.
  REALobject point = getMouse();
  EXPECT_EQ(point, nullptr);
  EXPECT_EQ(appkit_standin::Calls(), Strings{"app keyWindow -> nil"});
  EXPECT_EQ(host().Calls().back(), "REALUnlockObject(Point#1)");
  // No application object: the message to nil answers nil.
  appkit_standin::SetApplicationPresent(false);
  appkit_standin::ClearCalls();
  EXPECT_EQ(getMouse(), nullptr);
  EXPECT_EQ(appkit_standin::Calls(), Strings());
  // CoreGraphics gives no event.
  appkit_standin::SetApplicationPresent(true);
  KeyWindow(Rect{0, 0, 10, 40});
  appkit_standin::SetEventCreateFails(true);
  appkit_standin::ClearCalls();
  EXPECT_EQ(getMouse(), nullptr);
  EXPECT_EQ(appkit_standin::Calls().back(), "CGEventCreate(NULL) -> NULL");
}

TEST_F(CocoaDesktopInput, ButtonsAreTheirBitsOfThePressedMouseButtons) {
  struct Case {
    unsigned long buttons;
    RBBoolean left, right, middle;
  } cases[] = {
      {0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0}, {4, 0, 0, 1}, {7, 1, 1, 1}, {0xF8, 0, 0, 0},
  };
  for (const Case &c : cases) {
    appkit_standin::SetPressedMouseButtons(c.buttons);
    EXPECT_EQ(left(), c.left) << c.buttons;
    EXPECT_EQ(right(), c.right) << c.buttons;
    EXPECT_EQ(middle(), c.middle) << c.buttons;
  }
  appkit_standin::ClearCalls();
  appkit_standin::SetPressedMouseButtons(5);
  EXPECT_EQ(left(), 1);
  EXPECT_EQ(appkit_standin::Calls(), Strings{"NSEvent pressedMouseButtons -> 5"});
}

TEST_F(CocoaDesktopInput, DoubleClickTimeIsMillisecondsOverSixteenTruncated) {
  struct Case {
    double seconds;
    RBInteger result;
  } cases[] = {{0.5, 31}, {0.25, 15}, {0.015, 0}, {0.016, 1}, {5.0, 312}, {0, 0},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const Case &c : cases) {
    appkit_standin::SetDoubleClickInterval(c.seconds);
    EXPECT_EQ(doubleClickTime(), c.result) << c.seconds;
  }
  appkit_standin::ClearCalls();
  appkit_standin::SetDoubleClickInterval(0.5);
  doubleClickTime();
  EXPECT_EQ(appkit_standin::Calls(), Strings{"NSEvent doubleClickInterval -> 0.5"});
}

TEST_F(CocoaDesktopInput, SettingsMacOSDoesNotExposeAnswerTheirDefaults) {
  EXPECT_EQ(cursorBlink(), 0);
  EXPECT_EQ(doubleClickDistance(), 4);
  EXPECT_EQ(dragThreshold(), 4);
  EXPECT_EQ(appkit_standin::Calls(), Strings());
}

// GetMouse reads the application's key window, an AppKit object of the main
// thread: elsewhere it raises ThreadAccessingUIException and gives nil, with
// no AppKit or CoreGraphics call and no Point made. The main thread is what
// the host's "IsXojoMainThread" says, else pthread_main_np. The members on
// CoreGraphics and NSEvent's class methods answer on any thread.
TEST_F(CocoaDesktopInput, OnOtherThreadsGetMouseRaisesAndTheOtherMembersAnswer) {
  struct Case {
    const char *name;
    bool hostEntry;
    std::optional<bool> hostSays;  // none: the truth
    bool secondThread;
    bool raises;
  } cases[] = {
      {"no host entry, second thread", false, std::nullopt, true, true},
      {"host entry, second thread", true, std::nullopt, true, true},
      {"host entry, main thread", true, std::nullopt, false, false},
      {"host says not main", true, false, false, true},
      {"host says main on a second thread", true, true, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.hostEntry) host().Know(standin::kIsXojoMainThread);
    else host().Forget(standin::kIsXojoMainThread);
    host().SetMainThreadAnswer(c.hostSays);
    Start();  // the entry is asked again after a start
    FindEvents();
    KeyWindow(Rect{100, 200, 300, 150});
    host().ClearLog();
    appkit_standin::ClearCalls();
    REALobject point = nullptr;
    auto run = [&] {
      point = getMouse();
      setMouse(1, 2);
      left();
      doubleClickTime();
    };
    if (c.secondThread) {
      std::thread thread(run);
      thread.join();
    } else {
      run();
    }
    Strings otherMembers = {"CGWarpMouseCursorPosition({1, 2})", "NSEvent pressedMouseButtons -> 0",
                            "NSEvent doubleClickInterval -> 0.5"};
    if (c.raises) {
      EXPECT_EQ(point, nullptr);
      EXPECT_EQ(host().TakeRaised(), Strings{"ThreadAccessingUIException"});
      EXPECT_EQ(appkit_standin::Calls(), otherMembers);
      EXPECT_EQ(Count(host().Calls(), "pluginObjectType(\"REALbasic.Point\")"), 0);
    } else {
      ASSERT_NE(point, nullptr);
      EXPECT_EQ(host().TakeRaised(), Strings());
      EXPECT_EQ(appkit_standin::Calls().front().rfind("app keyWindow -> window", 0), 0u);
      EXPECT_EQ(appkit_standin::Calls().size(), 8 + otherMembers.size());
      host().Release(point);
    }
  }
}

}  // namespace
}  // namespace vhtest
