#!/usr/bin/env bash
# Checks a plugin DLL as a user's machine and the host will see it:
#   check_dll.sh OBJDUMP FORMAT DLL IMPORTS [EXPORT...]
# FORMAT is objdump's name for the machine (pei-i386, pei-x86-64). IMPORTS
# names, comma-separated and in any case, the system DLLs this DLL may import
# from (every Windows machine has them: KERNEL32, USER32, the C runtime
# msvcrt, ...), never MinGW's GCC, C++ or thread runtimes. The DLL must
# export each EXPORT (REALPluginMain when none is given) under that plain
# name, and nothing else.
# Prints one line per problem; exits 1 when there is any.
set -uo pipefail
objdump=$1 format=$2 dll=$3 allowed=${4,,}
shift 4
wanted=("$@")
[ "${#wanted[@]}" -gt 0 ] || wanted=(REALPluginMain)

if [ ! -f "$dll" ]; then
  echo "$dll: missing"
  exit 1
fi
headers=$("$objdump" -p "$dll") || { echo "$dll: objdump failed"; exit 1; }

problems=0
complain() { echo "$dll: $*"; problems=$((problems + 1)); }
# listed NAME WORD...: whether NAME is one of the words. (No pipe into
# `grep -q`: under pipefail its early exit can fail the writer.)
listed() {
  local name=$1 word
  shift
  for word; do [ "$word" = "$name" ] && return 0; done
  return 1
}

actual_format=$(sed -n 's/.*file format \(.*\)$/\1/p' <<<"$headers" | head -n1)
[ "$actual_format" = "$format" ] || complain "format $actual_format, expected $format"

# The export name table: the "[n] name" lines after its heading, up to the
# next blank line.
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
               on && /^[[:space:]]*$/ { on = 0 }
               on && match($0, /^[[:space:]]*\[ *[0-9]+\] /) { print substr($0, RLENGTH + 1) }' \
          <<<"$headers")
mapfile -t exported <<<"$exports"
for name in "${wanted[@]}"; do
  listed "$name" "${exported[@]}" || complain "$name is not exported"
done
while read -r name; do
  [ -z "$name" ] && continue
  listed "$name" "${wanted[@]}" || complain "unexpected export: $name"
done <<<"$exports"

IFS=, read -r -a allowed_names <<<"$allowed"
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
while read -r name; do
  [ -z "$name" ] && continue
  listed "${name,,}" "${allowed_names[@]}" || complain "unexpected import: $name"
done <<<"$imports"

if [ "$problems" -eq 0 ]; then
  echo "$dll: $actual_format; exports ${wanted[*]}; imports $(tr '\n' ' ' <<<"$imports")"
fi
[ "$problems" -eq 0 ]
