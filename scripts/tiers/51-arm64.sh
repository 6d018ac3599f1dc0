#!/usr/bin/env bash
# 64-bit ARM Linux: VHBrimtoolLinux and its tests under qemu-aarch64, and the
# bit-run engine's tests.
set -euo pipefail
cmake --preset arm64 >/dev/null
cmake --build --preset arm64
ctest --preset arm64 -j2
