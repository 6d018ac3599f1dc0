// VornhaldEvents against the user32 stand-in: the exact user32 calls each
// method makes, what it does with their answers, and GetMouse's host objects.
#include <cmath>
#include <limits>

#include "events_fixture.h"
#include "user32_standin.h"

namespace vhtest {
namespace {

using Strings = std::vector<std::string>;

// Fixture for the event methods on Windows. Each test starts with freshly reset user32 state and a
// started plugin whose methods have been looked up. A test then sets the answers user32 will give,
// calls a method, and checks both its result and the exact calls recorded.
class DesktopInput : public WithEvents<Brimtool3> {
 protected:
  void SetUp() override {
    Brimtool3::SetUp();
    user32_standin::Reset();
    Start();
    FindEvents();
    // Clearing comes last so that the log holds only what the tested method asks of the host.
    // Tests compare whole logs, so lines left from the start would break them.
    host().ClearLog();
  }
  // A reference to the shared state, so tests set answers and read recorded calls through the same
  // object.
  static user32_standin::State &user32() { return user32_standin::Get(); }
  // Makes a handle out of a plain number. Here it only serves as a key for `clientOrigins` and is
  // never dereferenced.
  static HWND Window(uintptr_t id) { return reinterpret_cast<HWND>(id); }
};

// The negative cases tell truncation from rounding down: -3.7 becomes -3, not -4, and -0.5 becomes
// 0, not -1. 0.999 giving 0 rules out rounding to nearest.
TEST_F(DesktopInput, SetMouseTruncatesTowardZero) {
  struct Case {
    double x, y;
    const char *call;
  } cases[] = {
      {10.9, -3.7, "SetCursorPos(10, -3)"},
      {100.9, 50.2, "SetCursorPos(100, 50)"},
      {-0.5, 0.999, "SetCursorPos(0, 0)"},
      // Beyond the 32-bit range the coordinate saturates; NaN gives 0.
      {1e12, -1e12, "SetCursorPos(2147483647, -2147483648)"},
      {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
       "SetCursorPos(0, 2147483647)"},
  };
  for (const Case &c : cases) {
    user32().calls.clear();
    setMouse(c.x, c.y);
    EXPECT_EQ(user32().calls, Strings{c.call});
  }
}

TEST_F(DesktopInput, GetMouseGivesANewPointInTheForegroundWindowsClientCoordinates) {
  user32().cursor = POINT{500, 300};
  user32().foreground = Window(0x1000);
  // The client origin lies right of and above the cursor, so the expected point is 500 - 520 = -20
  // and 300 - 280 = 20. A negative coordinate is a valid answer.
  user32().clientOrigins[Window(0x1000)] = POINT{520, 280};
  REALobject point = getMouse();
  ASSERT_NE(point, nullptr);
  standin::Host::PointValue value = host().Point(point);
  EXPECT_TRUE(value.constructed);
  EXPECT_EQ(value.x, -20);
  EXPECT_EQ(value.y, 20);
  EXPECT_EQ(user32().calls.size(), 3u);
  EXPECT_EQ(user32().calls[0], "GetCursorPos()");
  EXPECT_EQ(user32().calls[1], "GetForegroundWindow()");
  // Only the start of this line is compared, which leaves the printed arguments open.
  EXPECT_EQ(user32().calls[2].rfind("ScreenToClient(", 0), 0u);
  // `Log` also holds the "ask" lines, which `Calls` leaves out. They show that each host entry is
  // looked up just before its first use.
  EXPECT_EQ(host().Log(), (Strings{
                              "ask pluginObjectType",
                              "pluginObjectType(\"REALbasic.Point\")",
                              "ask CreateInstance",
                              "CreateInstance(REALbasic.Point) -> Point#1",
                              "ask REALLoadObjectMethod",
                              "REALLoadObjectMethod(Point#1, \"Constructor(x as Integer, y as "
                              "Integer)\")",
                              "Point#1.Constructor(-20, 20)",
                          }));
  host().Release(point);
}

TEST_F(DesktopInput, GetMouseUsesThePointAsTheConversionLeavesIt) {
  // No foreground window: the conversion fails and the screen position stays.
  user32().cursor = POINT{7, 9};
  REALobject point = getMouse();
  EXPECT_EQ(host().Point(point).x, 7);
  EXPECT_EQ(host().Point(point).y, 9);
  host().Release(point);
}

// The second call only creates and constructs, because the class and the constructor found by the
// first are kept. A new start drops both, so the third call asks for them again.
TEST_F(DesktopInput, PointClassAndConstructorAreAskedOncePerStart) {
  REALobject first = getMouse();
  REALobject second = getMouse();
  EXPECT_NE(first, second);
  EXPECT_EQ(host().Calls(), (Strings{
                                "pluginObjectType(\"REALbasic.Point\")",
                                "CreateInstance(REALbasic.Point) -> Point#1",
                                "REALLoadObjectMethod(Point#1, \"Constructor(x as Integer, y as "
                                "Integer)\")",
                                "Point#1.Constructor(0, 0)",
                                "CreateInstance(REALbasic.Point) -> Point#2",
                                "Point#2.Constructor(0, 0)",
                            }));
  Start();
  FindEvents();
  host().ClearLog();
  REALobject third = getMouse();
  EXPECT_EQ(host().Calls(), (Strings{
                                "pluginObjectType(\"REALbasic.Point\")",
                                "CreateInstance(REALbasic.Point) -> Point#3",
                                "REALLoadObjectMethod(Point#3, \"Constructor(x as Integer, y as "
                                "Integer)\")",
                                "Point#3.Constructor(0, 0)",
                            }));
  // All three points are held until here, so the first two are alive together when they are
  // compared and cannot share an address.
  for (REALobject p : {first, second, third}) host().Release(p);
}

// Three failures in turn: no class, no CreateInstance entry, and a CreateInstance that gives nil.
// The class is asked for twice because the first failure is not remembered. The second call finds
// it, so the third goes straight to CreateInstance.
TEST_F(DesktopInput, GetMouseGivesNilWhenThePointCannotBeMade) {
  host().SetPointClassAvailable(false);
  EXPECT_EQ(getMouse(), nullptr);
  host().SetPointClassAvailable(true);
  host().Forget("CreateInstance");
  EXPECT_EQ(getMouse(), nullptr);
  host().Know("CreateInstance");
  host().SetCreateInstanceWorks(false);
  EXPECT_EQ(getMouse(), nullptr);
  // The point object is made before the cursor is read, so a failure to make it leaves user32
  // untouched.
  EXPECT_TRUE(user32().calls.empty());
  EXPECT_EQ(host().Calls(), (Strings{
                                "pluginObjectType(\"REALbasic.Point\")",
                                "pluginObjectType(\"REALbasic.Point\")",
                                "CreateInstance(REALbasic.Point) -> nil",
                            }));
}

TEST_F(DesktopInput, GetMouseReleasesAPointItCannotConstruct) {
  host().WithholdMethod(standin::kPointConstructor);
  EXPECT_EQ(getMouse(), nullptr);
  EXPECT_EQ(host().Calls(), (Strings{
                                "pluginObjectType(\"REALbasic.Point\")",
                                "CreateInstance(REALbasic.Point) -> Point#1",
                                "REALLoadObjectMethod(Point#1, \"Constructor(x as Integer, y as "
                                "Integer)\")",
                                "REALUnlockObject(Point#1)",
                            }));
  // The constructor is not cached empty: the next call asks again.
  host().ClearLog();
  EXPECT_EQ(getMouse(), nullptr);
  EXPECT_EQ(host().Calls()[1], "REALLoadObjectMethod(Point#2, \"Constructor(x as Integer, y as "
                               "Integer)\")");
}

TEST_F(DesktopInput, CursorBlinkIsTrueOnlyForTheNoBlinkValue) {
  struct Case {
    UINT blinkTime;
    RBBoolean blink;
  } cases[] = {{0xFFFFFFFFu, 1}, {530, 0}, {0, 0}, {0xFFFFFFFEu, 0}};
  // 0xFFFFFFFF is what Windows reports for a caret that does not blink. Its neighbour 0xFFFFFFFE
  // and 0 both give false, so the comparison must be exact.
  for (const Case &c : cases) {
    user32().caretBlinkTime = c.blinkTime;
    EXPECT_EQ(cursorBlink(), c.blink) << c.blinkTime;
  }
}

TEST_F(DesktopInput, DoubleClickTimeIsSixteenthsTruncatedTowardZero) {
  struct Case {
    UINT ms;
    RBInteger result;
  } cases[] = {{500, 31}, {15, 0}, {5000, 312}, {16, 1}, {0xFFFFFFF0u, -1}, {0xFFFFFFF1u, 0}};
  for (const Case &c : cases) {
    user32().doubleClickTime = c.ms;
    EXPECT_EQ(doubleClickTime(), c.result) << c.ms;
  }
}

TEST_F(DesktopInput, ButtonsReadTheHighBitOfTheirKeyState) {
  struct Case {
    SHORT state;
    RBBoolean down;
  } cases[] = {{0, 0}, {1, 0}, {SHORT(-32768), 1}, {SHORT(-127), 1}, {0x7FFF, 0}};
  // The low bit of a key state is the toggle and does not count: 1 is up, while -127 (0xFF81) has
  // both bits set and is down. 0x7FFF sets every bit but the high one and is still up.
  for (const Case &c : cases) {
    for (int key : {1, 2, 4}) user32().keyStates[key] = c.state;
    EXPECT_EQ(left(), c.down) << c.state;
    EXPECT_EQ(right(), c.down) << c.state;
    EXPECT_EQ(middle(), c.down) << c.state;
  }
  user32().calls.clear();
  // Different states per key show that each method reads its own key, which equal states in the
  // loop above could not.
  user32().keyStates = {{1, 0}, {2, SHORT(-32768)}, {4, 0}};
  EXPECT_EQ(left(), 0);
  EXPECT_EQ(right(), 1);
  EXPECT_EQ(middle(), 0);
  EXPECT_EQ(user32().calls, (Strings{"GetKeyState(1)", "GetKeyState(2)", "GetKeyState(4)"}));
}

TEST_F(DesktopInput, DistancesAreTheLargerSideTheHeightOnATie) {
  struct Case {
    int width, height;
    RBInteger result;
    // Which side is read a second time. At 4 x 4 the result is the same either way, so only the
    // call log shows that a tie goes to the height.
    const char *again;
  } cases[] = {
      {4, 4, 4, "height"},
      {6, 4, 6, "width"},
      {4, 6, 6, "height"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    bool width = std::string(c.again) == "width";
    // 36 and 37 are the width and height behind `doubleClickDistance`, 68 and 69 those behind
    // `dragThreshold`.
    user32().metrics = {{36, c.width}, {37, c.height}, {68, c.width}, {69, c.height}};
    user32().calls.clear();
    EXPECT_EQ(doubleClickDistance(), c.result);
    // Height and width are read and compared, then the larger is read again for the result. For 6
    // x 4 that is 37, 36, 36.
    EXPECT_EQ(user32().calls, (Strings{"GetSystemMetrics(37)", "GetSystemMetrics(36)",
                                       width ? "GetSystemMetrics(36)" : "GetSystemMetrics(37)"}));
    user32().calls.clear();
    EXPECT_EQ(dragThreshold(), c.result);
    EXPECT_EQ(user32().calls, (Strings{"GetSystemMetrics(69)", "GetSystemMetrics(68)",
                                       width ? "GetSystemMetrics(68)" : "GetSystemMetrics(69)"}));
  }
}

}  // namespace
}  // namespace vhtest
