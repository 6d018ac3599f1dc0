#!/usr/bin/env bash
# macOS: the plugins built as universal Mach-O libraries here
# (macos-universal: clang, ld64.lld and the project's SDK stubs), their
# slices, exports, imports and signatures checked, and each plugin's tests
# run against the x86_64 slices' own machine code through the project's
# Mach-O loader (CTest label macho of the native build).
set -euo pipefail
cmake --preset macos-universal >/dev/null
cmake --build --preset macos-universal
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native -j2 -L macho
