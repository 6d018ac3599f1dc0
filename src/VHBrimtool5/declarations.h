// VHBrimtool5's declaration lines, exactly as the host receives them. The
// record (plugin_entry.cpp), the Help and the tests take them from here.
#pragma once

namespace vh5 {

// OSXDockTile's shared methods, in the order of its record.
constexpr const char kShowsGet[] = "ShowsWindowApplicationBadge(owner as Window) as Boolean";
constexpr const char kShowsSet[] =
    "ShowsWindowApplicationBadge(owner as Window, assigns value as Boolean)";
constexpr const char kDesktopShowsGet[] =
    "ShowsWindowApplicationBadge(owner as DesktopWindow) as Boolean";
constexpr const char kDesktopShowsSet[] =
    "ShowsWindowApplicationBadge(owner as DesktopWindow, assigns value as Boolean)";

}  // namespace vh5
