// The user32 stand-in: the eight calls of the desktop input class, answering
// from values a test sets and recording every call with its arguments.
//
// Call lines: "SetCursorPos(10, -3)", "GetCursorPos()", "GetForegroundWindow()",
// "ScreenToClient(0x1000, 500, 300)", "GetCaretBlinkTime()",
// "GetDoubleClickTime()", "GetKeyState(1)", "GetSystemMetrics(37)".
#pragma once

#include <map>
#include <string>
#include <vector>

#include "user32_seam.h"

namespace user32_standin {

struct State {
  POINT cursor{0, 0};
  HWND foreground = nullptr;
  std::map<HWND, POINT> clientOrigins;  // screen position of each window's client area
  UINT caretBlinkTime = 530;
  UINT doubleClickTime = 500;
  std::map<int, SHORT> keyStates;
  std::map<int, int> metrics;
  std::vector<std::string> calls;
};

// The stand-in's state; tests set it and read `calls`.
USER32_SEAM_API State &Get();
USER32_SEAM_API void Reset();

}  // namespace user32_standin
