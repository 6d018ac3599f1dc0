#!/usr/bin/env bash
# The native tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cmake --preset asan >/dev/null
cmake --build --preset asan
# The suppressions cover only what GCC's Objective-C runtime keeps for good.
LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp \
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset asan -j2 -LE macho
