#!/usr/bin/env bash
# Windows: VHBrimtool3.dll, VHBrimtoolLinux.dll and VHBrimtool5.dll
# cross-built for 32-bit x86 and for x86-64 with MinGW-w64 and for arm64
# with clang and lld (winarm64); the x86-64 test programs run under Wine
# (scripts/wine/run) on a virtual display, against Wine's own user32, system
# time, random generator and adapter list, and the same test programs built
# for 32-bit x86 run on the 32-bit DLLs in Wine's WoW64 mode
# (scripts/wine/run --wow64); every DLL's PE file is checked (machine,
# exports, imports and the functions imported, TLS callbacks, version
# resource, declaration lines). The arm64 DLLs are loaded in the winarm64
# tier.
set -euo pipefail
cmake --preset win32 >/dev/null
cmake --build --preset win32
cmake --preset winarm64 >/dev/null
cmake --build --preset winarm64
cmake --preset win64 >/dev/null
cmake --build --preset win64
status=0
ctest --preset win64 -j2 || status=1
ctest --preset win32 -j2 || status=1
exit "$status"
