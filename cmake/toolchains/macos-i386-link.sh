#!/bin/sh
# The 32-bit macOS toolchain's linker (clang runs it through -fuse-ld): runs
# ld64.lld.darwinold, given as the first argument, on the rest, in the forms
# it reads: clang's "-platform_version macos MIN SDK" as -macosx_version_min
# and -sdk_version, and without -final_output (a universal library's
# option; this library is thin and unsigned).
set -eu
linker=$1
shift
skip=0
for arg in "$@"; do
  shift
  if [ "$skip" -gt 0 ]; then
    skip=$((skip - 1))
    continue
  fi
  case "$arg" in
    -platform_version) skip=3 ;;
    -final_output) skip=1 ;;
    -demangle | -headerpad_max_install_names) ;;
    *) set -- "$@" "$arg" ;;
  esac
done
exec "$linker" -macosx_version_min 10.9 -sdk_version 10.9 "$@"
