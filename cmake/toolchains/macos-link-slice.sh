#!/bin/sh
# The macOS toolchain's linker (clang runs it as ld64.lld, from the
# toolchain's -B directory): runs the real ld64.lld, given as the first
# argument, on the rest. ld64.lld names a slice's ad-hoc code signature after
# the file it writes, and clang links each slice of a universal library to a
# temporary file; so when the link names its final output (-final_output
# NAME), the slice is written under that name in a directory of its own and
# then moved where clang asked for it: the signature's identifier is the
# library's name.
set -eu
linker=$1
shift
output= final=
previous=
for arg in "$@"; do
  case "$previous" in
    -o) output=$arg ;;
    -final_output) final=$(basename "$arg") ;;
  esac
  previous=$arg
done
if [ -z "$output" ] || [ -z "$final" ]; then
  exec "$linker" "$@"
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The same arguments, with the output under its final name.
previous=
for arg in "$@"; do
  shift
  if [ "$previous" = "-o" ]; then arg="$dir/$final"; fi
  set -- "$@" "$arg"
  previous=$arg
done
"$linker" "$@"
mv "$dir/$final" "$output"
