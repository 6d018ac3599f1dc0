#!/usr/bin/env bash
# libFuzzer targets (clang, with ASan and UBSan), each run for a bounded
# time (VH_FUZZ_SECONDS, 60 by default) as a CTest test of the fuzz build.
set -euo pipefail
cmake --preset fuzz -DVH_FUZZ_SECONDS="${VH_FUZZ_SECONDS:-60}" >/dev/null
cmake --build --preset fuzz
ctest --test-dir build/fuzz --output-on-failure
