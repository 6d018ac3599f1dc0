#!/usr/bin/env bash
# 32-bit ARM Linux (Thumb-2, hard-float): VHBrimtoolLinux and its tests under
# qemu-arm, the network-namespace tests included (they need root), and the
# bit-run engine's tests in 32-bit words.
set -euo pipefail
cmake --preset arm32 >/dev/null
cmake --build --preset arm32
ctest --preset arm32 -j2
