#!/usr/bin/env bash
# Checks a plugin DLL as a user's machine and the host will see it:
#   check_dll.sh OBJDUMP FORMAT DLL
# FORMAT is objdump's name for the machine (pei-i386, pei-x86-64). The DLL
# must export REALPluginMain under that plain name and nothing else, and
# import only from DLLs every Windows machine has (KERNEL32, USER32 and the
# C runtime msvcrt), never from MinGW's GCC, C++ or thread runtimes.
# Prints one line per problem; exits 1 when there is any.
set -uo pipefail
objdump=$1 format=$2 dll=$3

if [ ! -f "$dll" ]; then
  echo "$dll: missing"
  exit 1
fi
headers=$("$objdump" -p "$dll") || { echo "$dll: objdump failed"; exit 1; }

problems=0
complain() { echo "$dll: $*"; problems=$((problems + 1)); }

actual_format=$(sed -n 's/.*file format \(.*\)$/\1/p' <<<"$headers" | head -n1)
[ "$actual_format" = "$format" ] || complain "format $actual_format, expected $format"

# The export name table: the "[n] name" lines after its heading, up to the
# next blank line.
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
               on && /^[[:space:]]*$/ { on = 0 }
               on && match($0, /^[[:space:]]*\[ *[0-9]+\] /) { print substr($0, RLENGTH + 1) }' \
          <<<"$headers")
grep -qx 'REALPluginMain' <<<"$exports" || complain "REALPluginMain is not exported"
while read -r name; do
  [ -z "$name" ] || [ "$name" = REALPluginMain ] || complain "unexpected export: $name"
done <<<"$exports"

imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
while read -r name; do
  [ -z "$name" ] && continue
  case "${name,,}" in
    kernel32.dll | user32.dll | msvcrt.dll) ;;
    *) complain "unexpected import: $name" ;;
  esac
done <<<"$imports"

if [ "$problems" -eq 0 ]; then
  echo "$dll: $actual_format; exports REALPluginMain only; imports $(tr '\n' ' ' <<<"$imports")"
fi
[ "$problems" -eq 0 ]
