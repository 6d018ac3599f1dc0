#!/usr/bin/env bash
# The plugin packages: scripts/run (the first command of the README's building section) builds every
# plugin, runs them in the command-line host and makes one package per plugin
# in dist/; then the packages' own tests check each archive, its libraries,
# its Help, and load every Linux library in the command-line host (the ARM
# ones under qemu).
set -euo pipefail
scripts/run
# The package step's own test puts a test build against the user32 stand-in
# where a shipped library would be.
cmake --build --preset native --target VHBrimtool3_user32 >/dev/null
cmake -S tests/package -B build/package -G Ninja >/dev/null
cmake --build build/package
ctest --test-dir build/package -j2 --output-on-failure
