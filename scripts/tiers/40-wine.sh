#!/usr/bin/env bash
# Windows: VHBrimtool3.dll, VHBrimtoolLinux.dll and VHBrimtool5.dll
# cross-built for 32-bit x86 and for x86-64 with MinGW-w64 and for arm64
# with clang and lld (winarm64); the x86-64 test programs run under Wine
# (scripts/wine/run) on a virtual display, against Wine's own user32, system
# time, random generator and adapter list; every DLL's PE file is checked
# (machine, exports, imports, version resource, declaration lines). The arm64
# DLLs are checked, not run: no Windows on ARM runs here.
set -euo pipefail
cmake --preset win32 >/dev/null
cmake --build --preset win32
cmake --preset winarm64 >/dev/null
cmake --build --preset winarm64
cmake --preset win64 >/dev/null
cmake --build --preset win64
ctest --preset win64 -j2
