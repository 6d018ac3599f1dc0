#!/usr/bin/env bash
# libFuzzer targets (clang, with ASan and UBSan), run for a bounded time
# (VH_FUZZ_SECONDS in all, 60 by default, shared between the targets) as
# CTest tests of the fuzz build.
set -euo pipefail
cmake --preset fuzz -DVH_FUZZ_SECONDS="${VH_FUZZ_SECONDS:-60}" >/dev/null
cmake --build --preset fuzz
ctest --test-dir build/fuzz --output-on-failure
