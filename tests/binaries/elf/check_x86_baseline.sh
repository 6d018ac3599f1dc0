#!/bin/sh
# check_x86_baseline.sh LIBRARY OBJDUMP
# A 32-bit x86 library built for the 32-bit Windows DLL's baseline processor
# (Pentium Pro) uses no MMX or SSE register anywhere in its code.
set -u
lib=$1 objdump=$2
found=$("$objdump" -d --no-show-raw-insn "$lib" | grep -E '%(x|y|z)?mm[0-9]' | head -5)
if [ -n "$found" ]; then
  echo "$lib uses MMX or SSE registers, which the Pentium Pro baseline lacks:"
  echo "$found"
  exit 1
fi
echo "ok: $lib uses no MMX or SSE register"
