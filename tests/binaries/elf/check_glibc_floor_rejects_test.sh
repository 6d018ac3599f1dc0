#!/usr/bin/env bash
# The glibc floor check refuses what is newer than the floor and passes what
# is not.
#   check_glibc_floor_rejects_test.sh READELF MISBUILT_LIBRARY
set -uo pipefail
here=$(dirname "$0")
readelf=$1 misbuilt=$2
failed=0

# A library built without the floor: refused, with both of its new needs named.
output=$(sh "$here/check_glibc_floor.sh" "$readelf" "$misbuilt")
status=$?
echo "$output"
if [ "$status" -eq 0 ]; then
  echo "FAIL: the check passed $misbuilt"
  failed=1
fi
for expected in "needs GLIBC_2.34 (from libc.so.6)" "needs GLIBCXX_3.4.21 (from libstdc++.so.6)"; do
  grep -qF "$misbuilt: $expected" <<<"$output" || { echo "FAIL: no '$expected'"; failed=1; }
done

# Each version alone, as readelf -V shows a library's needs (after a symbols
# section whose version names are not needs: GLIBC_2.99 there counts for
# nothing). A fake readelf prints the fixture.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#!/bin/sh\ncat "$3"\n' >"$work/readelf"
chmod +x "$work/readelf"
while read -r version library verdict; do
  cat >"$work/fixture" <<FIXTURE

Version symbols section '.gnu.version' contains 3 entries:
 Addr: 0x0000000000000594  Offset: 0x00000594  Link: 6 (.dynsym)
  000:   0 (*local*)       2 (GLIBC_2.99)    3 ($version)

Version needs section '.gnu.version_r' contains 1 entry:
 Addr: 0x0000000000000630  Offset: 0x00000630  Link: 7 (.dynstr)
  000000: Version: 1  File: $library  Cnt: 2
  0x0010:   Name: GLIBC_2.2.5  Flags: none  Version: 2
  0x0020:   Name: $version  Flags: none  Version: 3
FIXTURE
  output=$(sh "$here/check_glibc_floor.sh" "$work/readelf" "$work/fixture")
  status=$?
  if [ "$verdict" = pass ] && [ "$status" -ne 0 ]; then
    echo "FAIL: $version refused:"; echo "$output"; failed=1
  elif [ "$verdict" = refuse ] && ! grep -qxF "$work/fixture: needs $version (from $library)" <<<"$output"; then
    echo "FAIL: $version not refused:"; echo "$output"; failed=1
  fi
done <<'CASES'
GLIBC_2.0 libc.so.6 pass
GLIBC_2.3.4 libc.so.6 pass
GLIBC_2.17 libc.so.6 pass
GLIBC_2.18 libc.so.6 refuse
GLIBC_2.34 libdl.so.2 refuse
GLIBC_PRIVATE libc.so.6 refuse
GLIBC_ABI_DT_RELR libc.so.6 refuse
GLIBCXX_3.4 libstdc++.so.6 pass
GLIBCXX_3.4.19 libstdc++.so.6 pass
GLIBCXX_3.4.20 libstdc++.so.6 refuse
CXXABI_1.3.7 libstdc++.so.6 pass
CXXABI_1.3.8 libstdc++.so.6 refuse
CXXABI_ARM_1.3.3 libstdc++.so.6 pass
GCC_3.5 libgcc_s.so.1 pass
GCC_4.8.0 libgcc_s.so.1 pass
GCC_4.9.0 libgcc_s.so.1 refuse
GCC_7.0.0 libgcc_s.so.1 refuse
LIBSELINUX_1.0 libselinux.so.1 refuse
CASES
[ "$failed" -eq 0 ] && echo "ok: the check refuses every need newer than the floor and passes the rest"
exit "$failed"
