#!/usr/bin/env bash
# 64-bit ARM Linux: VHBrimtoolLinux and its tests under qemu-aarch64, and the
# bit-run engine's tests; and the arm64 slices of the universal macOS
# libraries (macos-universal) run through the project's Mach-O loader built
# for aarch64, each plugin's Mach-O test program once (label macho).
set -euo pipefail
cmake --preset macos-universal >/dev/null
cmake --build --preset macos-universal
cmake --preset arm64 >/dev/null
cmake --build --preset arm64
ctest --preset arm64 -j2
