// What the members ask of the X server's windows: the front window and the
// pointer in it, and the XSETTINGS manager's property, each in one call's
// turn on the kept connection.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "x11_connection_x11.h"

namespace x11 {

// The pointer in the coordinates of the front window's content area, asked
// in one turn on the kept connection; false when there is no display or no
// front window.
bool PointerInFrontWindow(int32_t &x, int32_t &y);

// The integers of the XSETTINGS manager of c's default screen, as
// xsettings::ReadIntegers stores them; values stay as they are for a
// desktop without a manager or a setting it does not give.
void ReadDesktopSettings(const Connection &c, const char *const names[], size_t count,
                         int32_t values[]);

}  // namespace x11
