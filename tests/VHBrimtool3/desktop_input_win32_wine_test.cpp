// VornhaldEvents against a real user32 (Wine's, on a virtual display): each
// test sets the desktop up through user32 itself and checks what the
// registered functions report, as the host would call them.
#include "brimtool3_fixture.h"

#include <windows.h>

#include <cstdio>
#include "VHBrimtool3/declarations.h"

namespace vhtest {
namespace {

typedef void (*SetMouseFn)(double x, double y);
typedef REALobject (*GetMouseFn)();
typedef RBBoolean (*BooleanFn)();
typedef RBInteger (*IntegerFn)();

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

POINT CursorPosition() {
  POINT p = {0, 0};
  GetCursorPos(&p);
  return p;
}

// A borderless popup window of the test thread at a known place, brought to
// the front: the pointer's client coordinates are taken relative to it, and
// mouse input sent over it lands in this thread's queue.
class FrontWindow {
 public:
  FrontWindow(int x, int y, int width, int height) {
    static const wchar_t *const windowClass = [] {
      WNDCLASSEXW wc = {};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"VHDesktopInputTest";
      RegisterClassExW(&wc);
      return wc.lpszClassName;
    }();
    window_ = CreateWindowExW(WS_EX_TOPMOST, windowClass, L"", WS_POPUP | WS_VISIBLE, x, y, width,
                              height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(window_);
    PumpMessages();
  }
  ~FrontWindow() {
    DestroyWindow(window_);
    PumpMessages();
  }
  FrontWindow(const FrontWindow &) = delete;
  FrontWindow &operator=(const FrontWindow &) = delete;

  HWND handle() const { return window_; }
  POINT ClientOrigin() const {
    POINT p = {0, 0};
    ClientToScreen(window_, &p);
    return p;
  }

 private:
  HWND window_ = nullptr;
};

// A host application always has its desktop. Under Wine a process gets it
// (the desktop window, the screen's size) only once it asks for the desktop
// window; until then the pointer is held at (0, 0) however it is moved. So
// ask for it, once, and wait until the pointer can be moved.
bool DesktopIsReady() {
  static const bool ready = [] {
    GetDesktopWindow();
    for (int attempt = 0; attempt < 200; ++attempt) {
      SetCursorPos(17, 23);
      POINT p = CursorPosition();
      if (p.x == 17 && p.y == 23) return true;
      Sleep(50);
    }
    return false;
  }();
  return ready;
}

class DesktopInput : public Brimtool3 {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DesktopIsReady()) << "the pointer could not be moved within 10 s";
    Brimtool3::SetUp();
    Start();
  }
  BooleanFn Boolean(const char *declaration) { return Method<BooleanFn>(kEvents, declaration); }
  IntegerFn Integer(const char *declaration) { return Method<IntegerFn>(kEvents, declaration); }

  int CountLogLines(const std::string &prefix) const {
    int n = 0;
    for (const std::string &line : host().Log()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
};

TEST_F(DesktopInput, SetMouseTruncatesTowardZero) {
  auto setMouse = Method<SetMouseFn>(kEvents, vh3::kSetMouse);
  struct Case {
    double x, y;
    LONG wantX, wantY;
  } cases[] = {{100.9, 50.2, 100, 50}, {300.999, 7.5, 300, 7}, {0.99, 640.01, 0, 640}};
  for (const Case &c : cases) {
    setMouse(c.x, c.y);
    POINT p = CursorPosition();
    EXPECT_EQ(p.x, c.wantX) << c.x;
    EXPECT_EQ(p.y, c.wantY) << c.y;
  }
}

TEST_F(DesktopInput, GetMouseGivesNewPointsInTheForegroundWindowsClientCoordinates) {
  auto getMouse = Method<GetMouseFn>(kEvents, vh3::kGetMouse);
  FrontWindow window(200, 150, 300, 200);
  ASSERT_EQ(GetForegroundWindow(), window.handle());
  const POINT origin = window.ClientOrigin();

  SetCursorPos(origin.x, origin.y);
  REALobject atOrigin = getMouse();
  SetCursorPos(origin.x - 50, origin.y + 10);
  REALobject leftOfWindow = getMouse();

  ASSERT_TRUE(host().IsObject(atOrigin));
  ASSERT_TRUE(host().IsObject(leftOfWindow));
  EXPECT_NE(atOrigin, leftOfWindow);
  standin::Host::PointValue first = host().Point(atOrigin);
  standin::Host::PointValue second = host().Point(leftOfWindow);
  EXPECT_TRUE(first.constructed);
  EXPECT_EQ(first.x, 0);
  EXPECT_EQ(first.y, 0);
  EXPECT_TRUE(second.constructed);
  EXPECT_EQ(second.x, -50);
  EXPECT_EQ(second.y, 10);

  // The Point class and its constructor are asked of the host once; every
  // call makes its own object.
  EXPECT_EQ(CountLogLines("pluginObjectType("), 1);
  EXPECT_EQ(CountLogLines("REALLoadObjectMethod("), 1);
  EXPECT_EQ(CountLogLines("CreateInstance("), 2);

  // The caller owns the new Points.
  host().Release(atOrigin);
  host().Release(leftOfWindow);
}

TEST_F(DesktopInput, CursorBlinkIsTrueOnlyForACaretThatDoesNotBlink) {
  BooleanFn cursorBlink = Boolean(vh3::kCursorBlink);
  struct Case {
    UINT blinkTime;
    RBBoolean want;
  } cases[] = {{INFINITE, 1}, {530, 0}, {1200, 0}};
  for (const Case &c : cases) {
    ASSERT_TRUE(SetCaretBlinkTime(c.blinkTime));
    ASSERT_EQ(GetCaretBlinkTime(), c.blinkTime);
    EXPECT_EQ(cursorBlink(), c.want) << c.blinkTime;
  }
}

TEST_F(DesktopInput, DoubleClickTimeIsTheSettingInSixteenthsTruncated) {
  IntegerFn doubleClickTime = Integer(vh3::kDoubleClickTime);
  struct Case {
    UINT milliseconds;
    RBInteger want;
  } cases[] = {{5000, 312}, {15, 0}, {500, 31}};
  for (const Case &c : cases) {
    ASSERT_TRUE(SetDoubleClickTime(c.milliseconds));
    EXPECT_EQ(doubleClickTime(), c.want) << c.milliseconds;
  }
}

// DoubleClickDistance and DragThreshold report the larger side of their
// rectangle, whichever side that is.
TEST_F(DesktopInput, RectangleSettingsReportTheLargerSide) {
  struct Rectangle {
    const char *declaration;
    UINT setWidth, setHeight;
    int widthMetric, heightMetric;
  } rectangles[] = {
      {vh3::kDoubleClickDistance, SPI_SETDOUBLECLKWIDTH, SPI_SETDOUBLECLKHEIGHT,
       SM_CXDOUBLECLK, SM_CYDOUBLECLK},
      {vh3::kDragThreshold, SPI_SETDRAGWIDTH, SPI_SETDRAGHEIGHT, SM_CXDRAG, SM_CYDRAG},
  };
  struct Case {
    UINT width, height;
    RBInteger want;
  } cases[] = {{6, 4, 6}, {4, 4, 4}, {3, 9, 9}};
  for (const Rectangle &r : rectangles) {
    IntegerFn larger = Integer(r.declaration);
    for (const Case &c : cases) {
      ASSERT_TRUE(SystemParametersInfoW(r.setWidth, c.width, nullptr, 0));
      ASSERT_TRUE(SystemParametersInfoW(r.setHeight, c.height, nullptr, 0));
      ASSERT_EQ(GetSystemMetrics(r.widthMetric), static_cast<int>(c.width));
      ASSERT_EQ(GetSystemMetrics(r.heightMetric), static_cast<int>(c.height));
      EXPECT_EQ(larger(), c.want) << r.declaration << " " << c.width << " x " << c.height;
    }
  }
}

const struct Button {
  const char *declaration;
  DWORD down, up;
} kButtons[] = {
    {vh3::kLeftButtonIsDown, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP},
    {vh3::kRightButtonIsDown, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP},
    {vh3::kMiddleButtonIsDown, MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP},
};

// Sends one mouse event into the pointer's window and takes it from this
// thread's queue.
void SendButton(DWORD flags) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  ASSERT_EQ(SendInput(1, &input, sizeof(input)), 1u);
  PumpMessages();
}

// Each button reads as down after its press has been taken from the queue,
// and as up after its release; the other two buttons stay up meanwhile.
TEST_F(DesktopInput, ButtonsFollowTheInputTheThreadHasTaken) {
  FrontWindow window(100, 100, 200, 200);
  const POINT origin = window.ClientOrigin();
  SetCursorPos(origin.x + 100, origin.y + 100);
  PumpMessages();
  for (const Button &pressed : kButtons) {
    SendButton(pressed.down);
    for (const Button &b : kButtons) {
      EXPECT_EQ(Boolean(b.declaration)(), &b == &pressed ? 1 : 0)
          << b.declaration << " while " << pressed.declaration << " is pressed";
    }
    SendButton(pressed.up);
    EXPECT_EQ(Boolean(pressed.declaration)(), 0) << pressed.declaration << " after release";
  }
}

// One call of a button member on a thread of its own, which has no window
// and has taken no input; and, beside it, what the system's asynchronous
// state (GetAsyncKeyState) says on that thread.
struct OtherThreadAnswer {
  BooleanFn member;
  int virtualKey;
  RBBoolean answer = 0;
  bool asyncDown = false;
};

DWORD WINAPI AskOnThisThread(void *context) {
  auto *ask = static_cast<OtherThreadAnswer *>(context);
  ask->answer = ask->member();
  ask->asyncDown = (static_cast<uint16_t>(GetAsyncKeyState(ask->virtualKey)) & 0x8000u) != 0;
  return 0;
}

// While the main thread, whose window took the press, holds a button down,
// a member called on another thread answers that thread's own input state,
// in which no button was ever pressed: False. (The system's asynchronous
// state there says the button is down.) The Help says so.
TEST_F(DesktopInput, ButtonsOnAnotherThreadAnswerThatThreadsOwnInputState) {
  const int virtualKeys[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  FrontWindow window(100, 100, 200, 200);
  const POINT origin = window.ClientOrigin();
  SetCursorPos(origin.x + 100, origin.y + 100);
  PumpMessages();
  for (size_t i = 0; i < 3; ++i) {
    const Button &pressed = kButtons[i];
    SendButton(pressed.down);
    OtherThreadAnswer ask;
    ask.member = Boolean(pressed.declaration);
    ask.virtualKey = virtualKeys[i];
    HANDLE thread = CreateThread(nullptr, 0, &AskOnThisThread, &ask, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    const RBBoolean onMain = ask.member();
    std::printf("%s while held: main thread %s, other thread %s (GetAsyncKeyState there: %s)\n",
                pressed.declaration, onMain ? "True" : "False", ask.answer ? "True" : "False",
                ask.asyncDown ? "down" : "up");
    EXPECT_EQ(onMain, 1) << pressed.declaration;
    EXPECT_EQ(ask.answer, 0) << pressed.declaration;
    EXPECT_TRUE(ask.asyncDown) << pressed.declaration;
    SendButton(pressed.up);
  }
}

}  // namespace
}  // namespace vhtest
