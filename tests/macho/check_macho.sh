#!/usr/bin/env bash
# Checks the macOS library as a Mac and the host will see it:
#   check_macho.sh DYLIB
# A universal Mach-O dynamic library with exactly an x86_64 slice (macOS 10.9
# and later) and an arm64 slice (macOS 11 and later, with a valid ad-hoc code
# signature); each slice exports _REALPluginMain and nothing else, links the
# four system libraries below and no other, imports each symbol it uses from
# the library that really has it (two-level namespace) and nothing beyond
# the list below, and carries OSXDockTile's declaration lines.
# Prints one line per problem; exits 1 when there is any.
set -uo pipefail
here=$(dirname "$0")
lib=$1

tool() {
  local name
  for name in "$1" /usr/lib/llvm-*/bin/"$1"; do
    if command -v "$name" >/dev/null 2>&1; then echo "$name"; return; fi
  done
  echo "check_macho: $1 not found (Debian package llvm)" >&2
  exit 1
}
objdump=$(tool llvm-objdump) nm=$(tool llvm-nm) lipo=$(tool llvm-lipo)

if [ ! -f "$lib" ]; then
  echo "$lib: missing"
  exit 1
fi
problems=0
complain() { echo "$lib: $*"; problems=$((problems + 1)); }

# Each import: the library it must come from, by install name's last word.
expected_imports="
_free libSystem
_malloc libSystem
_memcmp libSystem
_memcpy libSystem
_memmove libSystem
_memset libSystem
_strlen libSystem
___stack_chk_fail libSystem
___stack_chk_guard libSystem
dyld_stub_binder libSystem
_objc_msgSend libobjc
_CFRelease CoreFoundation
_CFStringGetCString CoreFoundation
_CFStringGetLength CoreFoundation
_CFStringGetMaximumSizeForEncoding CoreFoundation
_NSApp AppKit"
expected_dylibs="/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit
/System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation
/usr/lib/libSystem.B.dylib
/usr/lib/libobjc.A.dylib"

archs=$("$lipo" -archs "$lib" 2>/dev/null | xargs)
if ! "$lipo" -info "$lib" 2>/dev/null | grep -q '^Architectures in the fat file'; then
  complain "not a universal (fat) Mach-O file"
fi
[ "$(tr ' ' '\n' <<<"$archs" | sort | xargs)" = "arm64 x86_64" ] ||
  complain "architectures '$archs', expected x86_64 and arm64"

for arch in x86_64 arm64; do
  grep -qw "$arch" <<<"$archs" || continue
  headers=$("$objdump" --macho --arch="$arch" --private-headers "$lib" 2>&1)

  grep -qE '^ *MH_MAGIC_64 +[A-Z0-9_]+ +[A-Z0-9_]+ +0x[0-9a-f]+ +DYLIB ' <<<"$headers" ||
    complain "$arch: not a dynamic library (MH_DYLIB)"

  # The oldest macOS: LC_VERSION_MIN_MACOSX's version or LC_BUILD_VERSION's minos.
  minimum=$(awk '/cmd LC_VERSION_MIN_MACOSX/ { on = 1 } on && $1 == "version" { print $2; exit }
                 /cmd LC_BUILD_VERSION/ { b = 1 } b && $1 == "minos" { print $2; exit }' <<<"$headers")
  want=10.9
  [ "$arch" = arm64 ] && want=11.0
  [ "$minimum" = "$want" ] || complain "$arch: minimum macOS '$minimum', expected $want"

  dylibs=$(awk '/cmd LC_LOAD_DYLIB|cmd LC_LOAD_WEAK_DYLIB|cmd LC_REEXPORT_DYLIB/ { on = 1 }
                on && $1 == "name" { print $2; on = 0 }' <<<"$headers" | sort)
  while read -r d; do
    [ -n "$d" ] && ! grep -qxF "$d" <<<"$expected_dylibs" && complain "$arch: links $d"
  done <<<"$dylibs"
  while read -r d; do
    grep -qxF "$d" <<<"$dylibs" || complain "$arch: does not link $d"
  done <<<"$expected_dylibs"

  exports=$("$nm" --arch="$arch" -g --defined-only -j "$lib" 2>/dev/null)
  trie=$("$objdump" --macho --arch="$arch" --exports-trie "$lib" 2>/dev/null |
         awk '$1 ~ /^0x/ { print $2 }')
  for e in $(printf '%s\n' $exports $trie | sort -u); do
    [ "$e" = _REALPluginMain ] || complain "$arch: unexpected export $e"
  done
  grep -qx _REALPluginMain <<<"$trie" || complain "$arch: _REALPluginMain is not exported"

  # "(undefined) external _NSApp (from AppKit)"
  while read -r symbol from; do
    [ -n "$symbol" ] || continue
    want_from=$(awk -v s="$symbol" '$1 == s { print $2 }' <<<"$expected_imports")
    if [ -z "$want_from" ]; then
      complain "$arch: unexpected import $symbol (from $from)"
    elif [ "$from" != "$want_from" ]; then
      complain "$arch: $symbol imported from $from, expected $want_from"
    fi
  done < <("$nm" --arch="$arch" -m -u "$lib" 2>/dev/null |
           sed -n 's/.*(undefined) \(weak \)\{0,1\}external \([^ ]*\) (from \([^)]*\)).*/\2 \3/p')

  slice=$(mktemp)
  "$lipo" -thin "$arch" "$lib" -output "$slice" 2>/dev/null || cp "$lib" "$slice"
  for line in "OSXDockTile" "Label" \
              "ShowsWindowApplicationBadge(owner as Window) as Boolean" \
              "ShowsWindowApplicationBadge(owner as Window, assigns value as Boolean)"; do
    grep -qaF -- "$line" "$slice" || complain "$arch: no text \"$line\""
  done
  if [ "$arch" = arm64 ]; then
    why=$(python3 "$here/verify_signature.py" "$slice" 2>&1) ||
      complain "arm64: code signature: $why"
  fi
  rm -f "$slice"
done

exit $((problems > 0))
