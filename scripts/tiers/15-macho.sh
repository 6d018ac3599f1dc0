#!/usr/bin/env bash
# macOS: VHBrimtool5 built as a universal Mach-O here (macos-universal:
# clang, ld64.lld and the project's SDK stubs), its slices, exports,
# imports and signature checked, and the VHBrimtool5 tests run against the
# x86_64 slice's own machine code through the project's Mach-O loader
# (CTest label macho of the native build).
set -euo pipefail
cmake --preset macos-universal >/dev/null
cmake --build --preset macos-universal
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native -j2 -L macho
