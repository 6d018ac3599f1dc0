#!/usr/bin/env bash
# The thread tests (label "threads") under ThreadSanitizer: VHBrimtoolLinux's
# UUIDs, GUIDs and Ethernet methods, and VHBrimtool3's bit methods, each from
# eight threads at once, and VornhaldEvents on X11 from several threads and
# beside forks. Only those programs and what they load are built.
set -euo pipefail
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target brimtoollinux_threads_test brimtool3_threads_test \
  uuid_versions_test brimtool3_x11_threads_test brimtool3_x11_crowd_test
# halt_on_error: a reported race fails its test.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --preset tsan -j2
