/*
 * Answers desktop input calls from one shared State, so no real desktop is consulted. Each call
 * first appends its text to `calls`, then reads its answer, so calls that return 0 are recorded
 * too. SetCursorPos is the one call that changes an answer: GetCursorPos returns that position
 * until the state is set again or reset.
 */
#include "user32_standin.h"

#include <cstdio>

namespace user32_standin {

State &Get() {
  static State state;
  return state;
}

void Reset() { Get() = State(); }

namespace {
void Record(const std::string &call) { Get().calls.push_back(call); }

// Null is spelled out because the text %p gives for it depends on the C library.
std::string HandleText(HWND window) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%p", static_cast<void *>(window));
  return window ? buffer : "null";
}
}  // namespace

}  // namespace user32_standin

using user32_standin::Get;
using user32_standin::Record;

extern "C" {

BOOL SetCursorPos(int x, int y) {
  Record("SetCursorPos(" + std::to_string(x) + ", " + std::to_string(y) + ")");
  Get().cursor = POINT{x, y};
  return 1;
}

BOOL GetCursorPos(LPPOINT point) {
  Record("GetCursorPos()");
  if (!point) return 0;
  *point = Get().cursor;
  return 1;
}

HWND GetForegroundWindow(void) {
  Record("GetForegroundWindow()");
  return Get().foreground;
}

// With a client origin of (100, 50), the point (500, 300) becomes (400, 250). The record keeps the
// screen coordinates, and a window without an origin leaves the point unchanged.
BOOL ScreenToClient(HWND window, LPPOINT point) {
  Record("ScreenToClient(" + user32_standin::HandleText(window) + ", " +
         (point ? std::to_string(point->x) + ", " + std::to_string(point->y) : "null") + ")");
  auto origin = Get().clientOrigins.find(window);
  if (!point || origin == Get().clientOrigins.end()) return 0;
  point->x -= origin->second.x;
  point->y -= origin->second.y;
  return 1;
}

UINT GetCaretBlinkTime(void) {
  Record("GetCaretBlinkTime()");
  return Get().caretBlinkTime;
}

UINT GetDoubleClickTime(void) {
  Record("GetDoubleClickTime()");
  return Get().doubleClickTime;
}

SHORT GetKeyState(int virtualKey) {
  Record("GetKeyState(" + std::to_string(virtualKey) + ")");
  auto state = Get().keyStates.find(virtualKey);
  return state == Get().keyStates.end() ? SHORT(0) : state->second;
}

int GetSystemMetrics(int index) {
  Record("GetSystemMetrics(" + std::to_string(index) + ")");
  auto value = Get().metrics.find(index);
  return value == Get().metrics.end() ? 0 : value->second;
}

}  // extern "C"
