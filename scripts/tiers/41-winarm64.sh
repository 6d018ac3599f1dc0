#!/usr/bin/env bash
# Windows arm64: the arm64 DLLs (winarm64) run on Debian's arm64 Wine under
# qemu-aarch64 (scripts/wine-arm64/run; the first run fetches Wine and makes
# its prefix, several minutes). tests/binaries/dll/arm64_load_test.c, built
# here as the DLLs are (clang, lld, no C runtime, an import library of its
# own KERNEL32 list), checks that each DLL loads, exports its entry point
# and unloads, that VHBrimtoolLinux's UUID routines answer, and that the
# DLLs' start-up runs static constructors and destructors
# (dll_start_fixture.cpp). The catalogue and behaviour tests are not among
# them: they are C++ programs on GoogleTest, and Debian has no C++ runtime
# for Windows arm64 to build them with.
set -euo pipefail
cmake --preset winarm64 >/dev/null
cmake --build --preset winarm64
out=build/winarm64/arm64-load-test
mkdir -p "$out"
llvm-dlltool -m arm64 -d tests/binaries/dll/arm64_load_test.def -l "$out/libkernel32.a"
clang --target=aarch64-w64-mingw32 -isystem /usr/share/mingw-w64/include -O2 -Wall -Wextra -Werror \
  -fuse-ld=lld -nostdlib -Wl,--subsystem,console -o "$out/arm64_load_test.exe" \
  tests/binaries/dll/arm64_load_test.c "$out/libkernel32.a"
# The start-up alone, in a DLL of its own, built with the toolchain's flags.
mingw_cxx=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++ | head -n1)
clang++ --target=aarch64-w64-mingw32 -std=c++17 -O2 -Wall -Wextra -Werror -fno-exceptions -fno-rtti \
  -nostdinc++ -isystem "$mingw_cxx" -isystem "$mingw_cxx/x86_64-w64-mingw32" -isystem /usr/share/mingw-w64/include \
  -fuse-ld=lld -nostdlib -shared -o "$out/dll_start_fixture.dll" \
  tests/binaries/dll/dll_start_fixture.cpp src/platform/windows-sdk/dll_start.cpp
cp build/winarm64/plugins/*.dll "$out/"
# The program's last line is the verdict: Wine under qemu may report the
# process killed however it ends.
cd "$out"
output=$(../../../scripts/wine-arm64/run ./arm64_load_test.exe 2>&1) || true
echo "$output"
[ "$(tr -d '\r' <<<"$output" | tail -n1)" = "all checks passed" ]
