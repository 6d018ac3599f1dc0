#!/bin/sh
# The 32-bit macOS toolchain's compiler launcher: compiles to assembly, turns
# each non-lazy symbol pointer into a plain pointer and each call of an
# imported function into a call through one, and assembles.
#
# clang puts the address of every outside symbol an i386 library reads (a
# variable such as NSApp, a function whose address it takes) in a
# non-lazy pointer of the section __IMPORT,__pointers, named by an indirect
# symbol; ld64.lld.darwinold neither binds nor rebases those, so they would
# stay null. As ".long symbol" in __DATA,__data the same pointer is an
# ordinary relocated word: the linker binds it (an import) or rebases it (a
# symbol of the library's own).
#
# A call of an imported function would go through the linker's stubs, which
# on i386 jump through the lazy pointer's absolute address, and this linker
# writes no rebase for those: at any load address but 0 they would jump
# astray. So each such call goes to a small stub of the object's own
# instead, position-independent: it finds its own address (call, pop) and
# jumps through a plain pointer to the function, bound at load. It uses eax
# only, which no call passes anything in (cdecl). IMPORTS lists the names
# the SDK's libraries export (macos-i386-sdk.py writes it).
#
# Every pointer gets a symbol of its own (local to the object), so that it
# is an atom of its own: the linker takes a difference to a label inside an
# atom as one to the atom's start.
#
# And the linker resolves some references to a weak function (a template's
# or an inline function's, which clang marks weak) to a neighbouring
# function. A function is compiled into one object of a library alone, so
# the code's weak functions become ordinary ones (a second definition
# would fail the link, not go astray); weak data stays as it is.
#
# Usage: macos-i386-cc.sh IMPORTS COMPILER ARGS...
set -eu
imports=$1
shift
compiler=$1
object=
previous=
for arg in "$@"; do
  if [ "$previous" = "-o" ]; then object=$arg; fi
  previous=$arg
done
if [ -z "$object" ]; then exec "$@"; fi
# The same command, writing assembly beside the object.
previous=
for arg in "$@"; do
  shift
  if [ "$previous" = "-o" ]; then arg="$object.s"; fi
  set -- "$@" "$arg"
  previous=$arg
done
"$@" -S
[ -f "$imports" ] || imports=/dev/null
awk '
  FNR == NR { imported[$1] = 1; next }
  /^[ \t]*\.section[ \t]/ { text = ($2 ~ /^__TEXT,/) }
  /^[ \t]*\.text([ \t]|$)/ { text = 1 }
  /^[ \t]*\.(data|const|cstring)([ \t]|$)/ { text = 0 }
  text && /^[ \t]*\.weak_def(inition|_can_be_hidden)[ \t]/ { next }
  /^[ \t]*\.section[ \t]+__IMPORT,__pointers/ { print "\t.section\t__DATA,__data"; pointers = 1; next }
  /^[ \t]*\.(section|text|data|const|cstring)([ \t]|$)/ { pointers = 0 }
  pointers && /^L.*:[ \t]*$/ { print "___vh_pointer" ++count ":" }
  ($1 == "calll" || $1 == "jmp") && (NF == 2 || $3 == "##") {
    name = $2
    gsub(/"/, "", name)
    if (name in imported) {
      print "\t" $1 "\t\"L" name "$vhstub\""
      called[name] = 1
      next
    }
  }
  /^[ \t]*\.indirect_symbol[ \t]/ { pending = $2; next }
  pending != "" && /^[ \t]*\.long[ \t]+0[ \t]*$/ { print "\t.long\t" pending; pending = ""; next }
  pending != "" { print "macos-i386-cc.sh: an indirect symbol without its pointer" > "/dev/stderr"; exit 1 }
  { print }
  END {
    for (name in called) {
      print "\t.section\t__TEXT,__text,regular,pure_instructions"
      print "\"L" name "$vhstub\":"
      print "\tcalll\t\"L" name "$vhpc\""
      print "\"L" name "$vhpc\":"
      print "\tpopl\t%eax"
      print "\tjmpl\t*(\"___vh_import" name "\"-\"L" name "$vhpc\")(%eax)"
      print "\t.section\t__DATA,__data"
      print "\t.p2align\t2"
      print "\"___vh_import" name "\":"
      print "\t.long\t\"" name "\""
    }
  }
' "$imports" "$object.s" >"$object.plain.s"
"$compiler" --target=i386-apple-macosx10.9 -c "$object.plain.s" -o "$object"
rm -f "$object.s" "$object.plain.s"
