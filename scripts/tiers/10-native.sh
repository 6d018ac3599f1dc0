#!/usr/bin/env bash
# Native Linux x86-64: every deliverable built here, its stand-ins and tests.
set -euo pipefail
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native -j2 -LE macho
