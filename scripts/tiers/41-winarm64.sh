#!/usr/bin/env bash
# Windows arm64: the arm64 DLLs (winarm64) run on Debian's arm64 Wine under
# qemu-aarch64 (scripts/wine-arm64/run; the first run fetches Wine and makes
# its prefix, several minutes): each loads, exports its entry point and
# unloads, and VHBrimtoolLinux's UUID routines answer
# (tests/binaries/dll/arm64_load_test.c, built here as the DLLs are, without
# a C runtime: clang, lld, and an import library of its own KERNEL32 list). The catalogue and
# behaviour tests are not among them: they are C++ programs on GoogleTest,
# and Debian has no C++ runtime for Windows arm64 to build them with.
set -euo pipefail
cmake --preset winarm64 >/dev/null
cmake --build --preset winarm64
out=build/winarm64/arm64-load-test
mkdir -p "$out"
llvm-dlltool -m arm64 -d tests/binaries/dll/arm64_load_test.def -l "$out/libkernel32.a"
clang --target=aarch64-w64-mingw32 -isystem /usr/share/mingw-w64/include -O2 -Wall -Wextra -Werror \
  -fuse-ld=lld -nostdlib -Wl,--subsystem,console -o "$out/arm64_load_test.exe" \
  tests/binaries/dll/arm64_load_test.c "$out/libkernel32.a"
cp build/winarm64/plugins/*.dll "$out/"
# The program's last line is the verdict: Wine under qemu may report the
# process killed however it ends.
cd "$out"
output=$(../../../scripts/wine-arm64/run ./arm64_load_test.exe 2>&1) || true
echo "$output"
[ "$(tr -d '\r' <<<"$output" | tail -n1)" = "all checks passed" ]
