#!/usr/bin/env bash
# The DLL check fails a misbuilt DLL and names every fault in it.
#   check_dll_rejects_test.sh OBJDUMP MISBUILT_DLL
set -uo pipefail
here=$(dirname "$0")
failed=0

# check ALLOWED_IMPORTS "EXPORTS" EXPECTED_COMPLAINT...: the check, run with
# that import list and those exports, fails and names each complaint.
check() {
  local allowed=$1 exports=$2
  shift 2
  local output status
  # shellcheck disable=SC2086  # the exports are words
  output=$(bash "$here/check_dll.sh" "$objdump" pei-i386 "$dll" "$allowed" $exports)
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
objdump=$1 dll=$2

check kernel32.dll,msvcrt.dll "" \
  'format pei-x86-64, expected pei-i386' \
  'REALPluginMain is not exported' \
  'unexpected export: REALPluginMain@4' \
  'unexpected export: Extra' \
  'unexpected import: libstdc++-6.dll'
# Each DLL's own list: a system DLL allowed to another plugin is still
# refused, and every export named for this DLL must be there.
check msvcrt.dll "REALPluginMain Extra uuid_pack" \
  'unexpected import: KERNEL32.dll' \
  'REALPluginMain is not exported' \
  'uuid_pack is not exported' \
  'unexpected export: REALPluginMain@4'
exit "$failed"
