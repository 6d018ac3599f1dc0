#!/usr/bin/env bash
# macOS: the plugins built as universal Mach-O libraries here
# (macos-universal: clang, ld64.lld and the project's SDK stubs; their
# x86_64 slices also alone) and as 32-bit i386 libraries (macos-i386: clang
# and ld64.lld.darwinold), their slices, exports, imports and signatures
# checked, and each plugin's tests run against the x86_64 slices' own
# machine code through the project's Mach-O loader (CTest label macho of the
# native build). The arm64 slices and the i386 libraries run in the arm64
# and i686 tiers.
set -euo pipefail
cmake --preset macos-universal >/dev/null
cmake --build --preset macos-universal
cmake --preset macos-i386 >/dev/null
cmake --build --preset macos-i386
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native -j2 -L macho
