#!/bin/sh
# The Mach-O test program must fail on a library whose Dock tile message is
# misspelt: a copy of LIBRARY with every "setBadgeLabel:" turned into
# "setBadgeLabeX:" (same length, so nothing else moves) is run by PROGRAM
# (through EMULATOR, if given), which must stop on the unrecognised selector.
#   renamed_selector_test.sh LIBRARY PROGRAM [EMULATOR...]
set -u
library=$1
program=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy="$work/$(basename "$library")"
python3 - "$library" "$copy" <<'PY' || exit 1
import sys
data = open(sys.argv[1], "rb").read()
count = data.count(b"setBadgeLabel:")
if count == 0:
    sys.exit("no setBadgeLabel: in " + sys.argv[1])
open(sys.argv[2], "wb").write(data.replace(b"setBadgeLabel:", b"setBadgeLabeX:"))
PY
if VH_MACHO_PLUGIN="$copy" "$@" "$program" >"$work/output" 2>&1; then
  echo "FAIL: the test program passed with setBadgeLabel: renamed"
  exit 1
fi
if ! grep -q 'setBadgeLabeX:\]: unrecognized selector' "$work/output"; then
  tail -n 20 "$work/output"
  echo "FAIL: the test program did not stop on the renamed selector"
  exit 1
fi
echo "the test program stopped on the renamed selector:"
grep 'unrecognized selector' "$work/output"
