// The eight user32 calls of the desktop input class. On Windows they come
// from <windows.h> and user32.dll; elsewhere this header declares them as
// Windows does and the project's user32 stand-in implements them.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdint>

typedef int BOOL;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef int16_t SHORT;
struct HWND__;
typedef HWND__ *HWND;
struct POINT {
  LONG x;
  LONG y;
};
typedef POINT *LPPOINT;

#define USER32_SEAM_API __attribute__((visibility("default")))

extern "C" {
USER32_SEAM_API BOOL SetCursorPos(int x, int y);
USER32_SEAM_API BOOL GetCursorPos(LPPOINT point);
USER32_SEAM_API HWND GetForegroundWindow(void);
USER32_SEAM_API BOOL ScreenToClient(HWND window, LPPOINT point);
USER32_SEAM_API UINT GetCaretBlinkTime(void);
USER32_SEAM_API UINT GetDoubleClickTime(void);
USER32_SEAM_API SHORT GetKeyState(int virtualKey);
USER32_SEAM_API int GetSystemMetrics(int index);
}
#endif
