#!/usr/bin/env bash
# Checks a plugin DLL as a user's machine and the host will see it:
#   check_dll.sh FORMAT DLL PRODUCT VERSION CATALOGUE IMPORTS [EXPORT...]
# FORMAT is llvm-objdump's name for the machine (coff-i386, coff-x86-64,
# coff-arm64). The DLL must carry a version resource giving VERSION (x.y.z)
# as file and product version, PRODUCT as product name and a description
# naming the plugin (the DLL's own name); hold every declaration line the
# plugin registers (each quoted text of CATALOGUE, tests/catalogues/<name>.txt);
# import only from the system DLLs IMPORTS names, comma-separated and in any
# case (DLLs every Windows machine of that kind has: KERNEL32, USER32, the C
# runtime msvcrt, ...), never from MinGW's GCC, C++ or thread runtimes nor
# Visual C++'s redistributable ones; where an entry of IMPORTS is
# DLL=FUNCTION:FUNCTION..., import only those functions from it (which keeps
# the DLL's oldest Windows known); import none of the C runtime's start-up
# and exit routines (_initterm, _onexit, _lock, ...: a C runtime's DLL
# start-up, whose exit path runs at DLL_PROCESS_DETACH) and have no TLS
# callbacks (which the loader runs on every thread's and the process's end,
# exit included); export each EXPORT (REALPluginMain when none is given)
# under that plain name, and nothing else; and (x86-64) make no aligned move
# of a 32- or 64-byte vector to or from the stack.
# Prints one line per problem; exits 1 when there is any.
set -uo pipefail
here=$(dirname "$0")
format=$1 dll=$2 product=$3 version=$4 catalogue=$5 allowed=$6
shift 6
wanted=("$@")
[ "${#wanted[@]}" -gt 0 ] || wanted=(REALPluginMain)

objdump=
for name in llvm-objdump /usr/lib/llvm-*/bin/llvm-objdump; do
  if command -v "$name" >/dev/null 2>&1; then objdump=$name; break; fi
done
if [ -z "$objdump" ]; then
  echo "check_dll: llvm-objdump not found (Debian package llvm)" >&2
  exit 2
fi
if [ ! -f "$dll" ]; then
  echo "$dll: missing"
  exit 1
fi
headers=$("$objdump" -p "$dll") || { echo "$dll: llvm-objdump failed"; exit 1; }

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

# The export table: "Ordinal RVA Name" rows after its heading (a row with no
# name is an unused ordinal).
exports=$(awk '/^ *Ordinal +RVA +Name/ { on = 1; next }
               on && NF == 0 { on = 0 }
               on && NF >= 3 { print $3 }' <<<"$headers")
mapfile -t exported <<<"$exports"
for name in "${wanted[@]}"; do
  listed "$name" "${exported[@]}" || complain "$name is not exported"
done
while read -r name; do
  [ -z "$name" ] && continue
  listed "$name" "${wanted[@]}" || complain "unexpected export: $name"
done <<<"$exports"

# The import tables: "DLL FUNCTION" for each imported function (the rows
# after each DLL's "Hint/Ord Name" heading).
imported=$(awk '/^[[:space:]]*DLL Name:/ { dll = $3; on = 0; next }
                /^[[:space:]]*Hint\/Ord[[:space:]]+Name/ { on = 1; next }
                on && NF == 2 { print dll, $2; next }
                { on = 0 }' <<<"$headers")
IFS=, read -r -a allowed_entries <<<"$allowed"
allowed_names=()
declare -A allowed_functions=()
for entry in "${allowed_entries[@]}"; do
  name=${entry%%=*}
  allowed_names+=("${name,,}")
  [[ "$entry" == *=* ]] && allowed_functions[${name,,}]=${entry#*=}
done
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
while read -r name; do
  [ -z "$name" ] && continue
  listed "${name,,}" "${allowed_names[@]}" || complain "unexpected import: $name"
done <<<"$imports"
# Routines only a C runtime's own DLL start-up imports: its static
# constructor walk, its onexit table and the lock around it, its exits.
crt_start_and_exit=(_initterm _initterm_e _amsg_exit _onexit __dllonexit _execute_onexit_table
  _initialize_onexit_table _register_onexit_function _crt_atexit atexit _cexit _c_exit exit _exit
  _lock _unlock)
crt_used=()
while read -r from function; do
  [ -z "$from" ] && continue
  if [ -n "${allowed_functions[${from,,}]+set}" ]; then
    IFS=: read -r -a functions <<<"${allowed_functions[${from,,}]}"
    listed "$function" "${functions[@]}" || complain "unexpected import: $function from $from"
  fi
  listed "$function" "${crt_start_and_exit[@]}" && crt_used+=("$function")
done <<<"$imported"
[ "${#crt_used[@]}" -eq 0 ] ||
  complain "a C runtime's start-up and exit path: imports ${crt_used[*]}"

# What the loader runs besides the entry point.
if tls=$(python3 "$here/read_tls.py" "$dll"); then
  read -r _ kind count callbacks <<<"$tls"
  [ "$kind" = none ] || [ "$count" -eq 0 ] ||
    complain "TLS callbacks: $count ($callbacks)"
else
  complain "TLS directory: $tls"
fi

# The version resource, as Explorer's Details tab shows it.
plugin=$(basename "$dll" .dll)
if resource=$(python3 "$here/read_version.py" "$dll"); then
  field() { sed -n "s/^$1[ =]//p" <<<"$resource" | head -n1; }
  for key in FILEVERSION PRODUCTVERSION; do
    [ "$(field $key)" = "$version.0" ] || complain "$key '$(field $key)', expected $version.0"
  done
  for key in FileVersion ProductVersion; do
    [ "$(field $key)" = "$version" ] || complain "$key '$(field $key)', expected $version"
  done
  [ "$(field ProductName)" = "$product" ] ||
    complain "ProductName '$(field ProductName)', expected $product"
  description=$(field FileDescription)
  [[ " $description " =~ [^A-Za-z0-9]$plugin[^A-Za-z0-9] ]] ||
    complain "FileDescription '$description' does not name $plugin"
else
  complain "version resource: $resource"
fi

# Windows keeps the stack 16-byte aligned, so an aligned move of a 32- or
# 64-byte vector to or from it faults every other call. (MinGW-w64's GCC
# moves such vectors there with unaligned instructions; this keeps it so.)
if [ "$actual_format" = coff-x86-64 ]; then
  stacked=$("$objdump" -d --no-show-raw-insn "$dll" |
              grep -cE 'vmov(dqa|dqa32|dqa64|aps|apd|nt[a-z]*)[[:space:]].*(%[yz]mm[0-9]+.*\(%r[sb]p|\(%r[sb]p.*%[yz]mm[0-9]+)')
  [ "$stacked" -eq 0 ] ||
    complain "aligned moves of 32- or 64-byte vectors to or from the stack ($stacked instructions)"
fi

# The declaration lines the plugin registers, in the library's data.
while IFS= read -r line; do
  [ -n "$line" ] || continue
  grep -qaF -- "$line" "$dll" || complain "no text \"$line\""
done < <(grep -o '"[^"]*"' "$catalogue" | sed 's/^"//; s/"$//' | sort -u)

if [ "$problems" -eq 0 ]; then
  echo "$dll: $actual_format; version $version; exports ${wanted[*]}; imports $(tr '\n' ' ' <<<"$imports")"
fi
[ "$problems" -eq 0 ]
