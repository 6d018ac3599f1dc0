#!/usr/bin/env bash
# The DLL check fails a misbuilt DLL and names every fault in it.
#   check_dll_rejects_test.sh OBJDUMP MISBUILT_DLL
set -uo pipefail
here=$(dirname "$0")
output=$(bash "$here/check_dll.sh" "$1" pei-i386 "$2")
status=$?
echo "$output"

failed=0
if [ "$status" -eq 0 ]; then
  echo "FAIL: the check passed a misbuilt DLL"
  failed=1
fi
for expected in 'format pei-x86-64, expected pei-i386' \
                'REALPluginMain is not exported' \
                'unexpected export: REALPluginMain@4' \
                'unexpected export: Extra' \
                'unexpected import: libstdc++-6.dll'; do
  if ! grep -qF ": $expected" <<<"$output"; then
    echo "FAIL: no complaint '$expected'"
    failed=1
  fi
done
exit "$failed"
