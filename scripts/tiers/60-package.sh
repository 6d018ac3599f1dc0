#!/usr/bin/env bash
# The plugin package: scripts/run (the README's first command) builds every
# plugin, runs them in the command-line host and makes dist/; then the
# package's own tests check the archive, its libraries, the Help, and load
# every Linux library in the command-line host (the ARM ones under qemu).
set -euo pipefail
scripts/run
cmake -S tests/package -B build/package -G Ninja >/dev/null
cmake --build build/package
ctest --test-dir build/package -j2 --output-on-failure
