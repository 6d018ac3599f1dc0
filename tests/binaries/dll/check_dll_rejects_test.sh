#!/usr/bin/env bash
# The DLL check fails misbuilt DLLs and names every fault in them.
#   check_dll_rejects_test.sh MISBUILT_DLL PRODUCT VERSION CATALOGUE_DIR
# MISBUILT_DLL is misbuilt_plugin.cpp linked as MinGW links by default (an
# x86-64 DLL with MinGW's C runtime start-up and its TLS callbacks); the arm64 one is built here from misbuilt_plugin_arm64.c with
# the same clang, lld, llvm-windres and llvm-dlltool as the winarm64 preset.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dll=$1 product=$2 version=$3 catalogues=$4
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# check FORMAT DLL CATALOGUE ALLOWED_IMPORTS "EXPORTS" EXPECTED_COMPLAINT...:
# the check, run with that import list and those exports, fails and names
# each complaint.
check() {
  local format=$1 library=$2 catalogue=$3 allowed=$4 exports=$5
  shift 5
  local output status
  # shellcheck disable=SC2086  # the exports are words
  output=$(bash "$here/check_dll.sh" "$format" "$library" "$product" "$version" \
             "$catalogue" "$allowed" $exports)
  status=$?
  echo "$output"
  if [ "$status" -eq 0 ]; then
    echo "FAIL: the check passed a misbuilt DLL (imports $allowed, exports $exports)"
    failed=1
  fi
  for expected in "$@"; do
    if ! grep -qF ": $expected" <<<"$output"; then
      echo "FAIL: no complaint '$expected' (imports $allowed, exports $exports)"
      failed=1
    fi
  done
}

check coff-i386 "$dll" /dev/null kernel32.dll,msvcrt.dll "" \
  'format coff-x86-64, expected coff-i386' \
  'REALPluginMain is not exported' \
  'unexpected export: REALPluginMain@4' \
  'unexpected export: Extra' \
  'unexpected import: libstdc++-6.dll' \
  'version resource: no resources' \
  'aligned moves of 32- or 64-byte vectors to or from the stack' \
  "a C runtime's start-up and exit path: imports _amsg_exit _initterm _lock _unlock" \
  'TLS callbacks: 2'
# A list of functions for a system DLL: whatever else comes from it is
# refused, by name; a DLL without a list may give anything.
check coff-x86-64 "$dll" /dev/null kernel32.dll=GetLastError:VirtualQuery,msvcrt.dll,libstdc++-6.dll,libgcc_s_seh-1.dll \
  "REALPluginMain@4 Extra" \
  'unexpected import: Sleep from KERNEL32.dll' \
  'unexpected import: TlsGetValue from KERNEL32.dll'
# Each DLL's own list: a system DLL allowed to another plugin is still
# refused, and every export named for this DLL must be there.
check coff-i386 "$dll" /dev/null msvcrt.dll "REALPluginMain Extra uuid_pack" \
  'unexpected import: KERNEL32.dll' \
  'REALPluginMain is not exported' \
  'uuid_pack is not exported' \
  'unexpected export: REALPluginMain@4'
# An x86-64 DLL where an arm64 one belongs.
check coff-arm64 "$dll" /dev/null kernel32.dll,msvcrt.dll,libstdc++-6.dll "REALPluginMain@4 Extra" \
  'format coff-x86-64, expected coff-arm64'

# The arm64 DLL, named as the plugin whose checks it must fail.
tool() {
  local name
  for name in "$1" /usr/lib/llvm-*/bin/"$1"; do
    if command -v "$name" >/dev/null 2>&1; then echo "$name"; return; fi
  done
  echo "check_dll_rejects_test: $1 not found" >&2
  exit 1
}
cat >"$work/version.rc" <<'RC'
1 VERSIONINFO
FILEVERSION 0,0,0,1
PRODUCTVERSION 0,0,0,1
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "FileDescription", "Plugin"
      VALUE "FileVersion", "0.0.0.1"
      VALUE "ProductName", "Other"
      VALUE "ProductVersion", "0.0.0.1"
    END
  END
END
RC
printf 'LIBRARY vcruntime140.dll\nEXPORTS\nmemcpy\n' >"$work/vcruntime140.def"
"$(tool llvm-dlltool)" -m arm64 -d "$work/vcruntime140.def" -l "$work/libvcruntime140.a" &&
  "$(tool llvm-windres)" --target=aarch64-w64-mingw32 "$work/version.rc" -O coff -o "$work/version.res" &&
  "$(tool clang)" --target=aarch64-w64-mingw32 -isystem /usr/share/mingw-w64/include -O2 \
    -fuse-ld=lld -nostdlib -shared -o "$work/VHBrimtool5.dll" \
    "$here/misbuilt_plugin_arm64.c" "$work/version.res" -L"$work" -lvcruntime140 ||
  { echo "FAIL: the misbuilt arm64 DLL does not build"; exit 1; }
check coff-arm64 "$work/VHBrimtool5.dll" "$catalogues/VHBrimtool5.txt" kernel32.dll,msvcrt.dll "" \
  'unexpected import: vcruntime140.dll' \
  'unexpected export: Extra' \
  "FILEVERSION '0.0.0.1', expected $version.0" \
  "ProductVersion '0.0.0.1', expected $version" \
  "ProductName 'Other', expected $product" \
  "FileDescription 'Plugin' does not name VHBrimtool5" \
  'no text "OSXDockTile"' \
  'no text "ShowsWindowApplicationBadge(owner as Window) as Boolean"'
exit "$failed"
