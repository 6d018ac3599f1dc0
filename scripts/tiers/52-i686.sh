#!/usr/bin/env bash
# 32-bit x86 Linux with the 32-bit Windows DLL's baseline processor (Pentium
# Pro, x87, no MMX or SSE): VHBrimtoolLinux, the Linux test build of
# VHBrimtool3 against the user32 stand-in, the bit-run engine and their tests
# under qemu-i386, and a check that neither plugin uses an MMX or SSE register.
# And the 32-bit macOS libraries (macos-i386) run through the project's
# Mach-O loader built for i686, each plugin's Mach-O test program once
# (label macho).
#
# Debian's qemu-i386 (7.2) hangs when a 32-bit x86 program forks or starts a
# thread, so the test preset leaves out the tests that do: the thread tests,
# the fork tests, and those that run in a child process of their own (the
# network-namespace Ethernet tests, the private-/dev random-device tests and
# the child in a PID namespace of its own); in the Mach-O programs the same
# tests and the death tests (VH_QEMU_GTEST_FILTER).
# xojo-host, which runs its session in a child process, is not built here.
# They run natively, under the sanitizers and on ARM.
set -euo pipefail
cmake --preset macos-i386 >/dev/null
cmake --build --preset macos-i386
cmake --preset i686 >/dev/null
cmake --build --preset i686
ctest --preset i686 -j2
