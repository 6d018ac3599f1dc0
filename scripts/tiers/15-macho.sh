#!/usr/bin/env bash
# VHBrimtool5's macOS build, run here: the macos-universal preset builds the
# universal Mach-O, and the native build's tests labelled macho load its
# x86_64 slice through the project's Mach-O loader against the same stand-ins
# as the Linux build.
set -euo pipefail
cmake --preset macos-universal >/dev/null
cmake --build --preset macos-universal
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native -j2 -L macho
