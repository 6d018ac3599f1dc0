#!/usr/bin/env bash
# The thread tests (label "threads") under ThreadSanitizer: the Linux plugin's
# UUIDs, GUIDs and Ethernet methods, and the Windows plugin's bit methods in
# its Linux test build, each from eight threads at once. Only those programs
# and what they load are built.
set -euo pipefail
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target linux_threads_test brimtool3_threads_test
# halt_on_error: a reported race fails its test.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --preset tsan -j2
