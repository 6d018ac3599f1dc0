#!/usr/bin/env bash
# Checks a macOS plugin library as a Mac and the host will see it:
#   check_macho.sh DYLIB EXPECTED VERSION [ARCH]
# Without ARCH: a universal Mach-O dynamic library with exactly an x86_64
# slice (macOS 10.9 and later) and an arm64 slice (macOS 11 and later, with a
# valid ad-hoc code signature whose identifier is the library's file name).
# With ARCH (x86_64 or i386): a thin library of that architecture alone, for
# macOS 10.9 and later; an i386 one carries no Objective-C metadata (the
# legacy runtime reads none from it: its messages go through objc_getClass,
# sel_registerName and objc_msgSend) and no stubs (whose absolute jumps
# would need text rebases). Each slice's current version VERSION (x.y.z) and
# compatibility version its major version (x.0.0). EXPECTED (one file a library, beside this script) says what
# each slice may hold, one item a line, '#' comments:
#   link PATH               a system library it links (and it links no other)
#   export SYMBOL           a symbol it exports (and it exports no other)
#   import SYMBOL LIBRARY [ARCH...]
#                           a symbol it may import, and the library (last
#                           word of the install name) it must come from
#                           (two-level namespace); on the slices named, or
#                           on both; no import beyond these
#   text LINE               a declaration line the library registers
# Prints one line per problem; exits 1 when there is any.
set -uo pipefail
here=$(dirname "$0")
lib=$1
expected=${2:-}
version=${3:-}
thin=${4:-}
if [ -z "$expected" ] || [ ! -f "$expected" ] || [ -z "$version" ]; then
  echo "check_macho: usage: check_macho.sh DYLIB EXPECTED VERSION (no file '$expected')" >&2
  exit 2
fi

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

# The expectations, without comments and blank lines.
table=$(sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$expected")
expected_dylibs=$(awk '$1 == "link" { print $2 }' <<<"$table" | sort)
expected_exports=$(awk '$1 == "export" { print $2 }' <<<"$table" | sort)
expected_texts=$(sed -n 's/^text //p' <<<"$table")

archs=$("$lipo" -archs "$lib" 2>/dev/null | xargs)
if [ -z "$thin" ]; then
  if ! "$lipo" -info "$lib" 2>/dev/null | grep -q '^Architectures in the fat file'; then
    complain "not a universal (fat) Mach-O file"
  fi
  [ "$(tr ' ' '\n' <<<"$archs" | sort | xargs)" = "arm64 x86_64" ] ||
    complain "architectures '$archs', expected x86_64 and arm64"
  slices="x86_64 arm64"
else
  if "$lipo" -info "$lib" 2>/dev/null | grep -q '^Architectures in the fat file'; then
    complain "a universal (fat) Mach-O file, expected a thin $thin one"
  fi
  [ "$archs" = "$thin" ] || complain "architectures '$archs', expected $thin"
  slices=$thin
fi

for arch in $slices; do
  grep -qw "$arch" <<<"$archs" || continue
  headers=$("$objdump" --macho --arch="$arch" --private-headers "$lib" 2>&1)

  magic=MH_MAGIC_64
  [ "$arch" = i386 ] && magic=MH_MAGIC
  grep -qE "^ *$magic +[A-Z0-9_]+ +[A-Z0-9_]+ +0x[0-9a-f]+ +DYLIB " <<<"$headers" ||
    complain "$arch: not a dynamic library (MH_DYLIB, $magic)"

  if [ "$arch" = i386 ]; then
    # What the legacy runtime would read: the __OBJC segment's sections
    # (module info, message and class references, image info), or the
    # modern runtime's __objc_ sections; and the classes it would bind.
    sections=$(awk '$1 == "sectname" { s = $2 } $1 == "segname" && s != "" { print $2 "," s; s = "" }' <<<"$headers")
    objc=$(grep -E '^__OBJC,|,__objc_' <<<"$sections" | xargs)
    [ -z "$objc" ] || complain "i386: Objective-C metadata ($objc)"
    grep -qE '^__OBJC$' < <(awk '$1 == "segname" { print $2 }' <<<"$headers") &&
      complain "i386: an __OBJC segment"
    stubs=$(grep -E '^__TEXT,(__stubs|__symbol_stub|__picsymbolstub)|^__IMPORT,' <<<"$sections" | xargs)
    [ -z "$stubs" ] || complain "i386: stubs or import sections ($stubs)"
  fi

  # The oldest macOS: LC_VERSION_MIN_MACOSX's version or LC_BUILD_VERSION's minos.
  minimum=$(awk '/cmd LC_VERSION_MIN_MACOSX/ { on = 1 } on && $1 == "version" { print $2; exit }
                 /cmd LC_BUILD_VERSION/ { b = 1 } b && $1 == "minos" { print $2; exit }' <<<"$headers")
  want=10.9
  [ "$arch" = arm64 ] && want=11.0
  [ "$minimum" = "$want" ] || complain "$arch: minimum macOS '$minimum', expected $want"

  # "current version 1.0.0" and "compatibility version 1.0.0" of LC_ID_DYLIB.
  id_versions=$(awk '/cmd LC_ID_DYLIB/ { on = 1 }
                     on && /current version/ { current = $3 }
                     on && /compatibility version/ { print current, $3; exit }' <<<"$headers")
  read -r current compatibility <<<"$id_versions"
  [ "${current:-}" = "$version" ] || complain "$arch: current version '${current:-}', expected $version"
  [ "${compatibility:-}" = "${version%%.*}.0.0" ] ||
    complain "$arch: compatibility version '${compatibility:-}', expected ${version%%.*}.0.0"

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
    grep -qxF -- "$e" <<<"$expected_exports" || complain "$arch: unexpected export $e"
  done
  while read -r e; do
    [ -n "$e" ] && ! grep -qxF -- "$e" <<<"$trie" && complain "$arch: $e is not exported"
  done <<<"$expected_exports"

  # "(undefined) external _NSApp (from AppKit)"
  while read -r symbol from; do
    [ -n "$symbol" ] || continue
    want_from=$(awk -v s="$symbol" -v a="$arch" '
      $1 == "import" && $2 == s {
        ok = NF <= 3
        for (i = 4; i <= NF; i++) if ($i == a) ok = 1
        if (ok) { print $3; exit }
      }' <<<"$table")
    if [ -z "$want_from" ]; then
      complain "$arch: unexpected import $symbol (from $from)"
    elif [ "$from" != "$want_from" ]; then
      complain "$arch: $symbol imported from $from, expected $want_from"
    fi
  done < <("$nm" --arch="$arch" -m -u "$lib" 2>/dev/null |
           sed -n 's/.*(undefined) \(weak \)\{0,1\}external \([^ ]*\) (from \([^)]*\)).*/\2 \3/p')

  slice=$(mktemp)
  "$lipo" -thin "$arch" "$lib" -output "$slice" 2>/dev/null || cp "$lib" "$slice"
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    grep -qaF -- "$line" "$slice" || complain "$arch: no text \"$line\""
  done <<<"$expected_texts"
  if [ "$arch" = arm64 ]; then
    why=$(python3 "$here/verify_signature.py" "$slice" "$(basename "$lib")" 2>&1) ||
      complain "arm64: code signature: $why"
  fi
  rm -f "$slice"
done

exit $((problems > 0))
