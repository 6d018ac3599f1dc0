#!/bin/sh
# check_glibc_floor.sh READELF FILE...
# Each file loads on glibc 2.17 and later with the C++ runtime of GCC 4.8 or
# later: every symbol version it needs (its version needs, read with
# `READELF -V`) is one these have:
#   GLIBC_x.y[.z]          up to GLIBC_2.17 (older on architectures whose
#                          first glibc is older; 2.17 is arm64's first)
#   GLIBCXX_3.4[.n]        up to GLIBCXX_3.4.19 (libstdc++ of GCC 4.8)
#   CXXABI_1.3[.n]         up to CXXABI_1.3.7, and CXXABI_ARM_1.3.n alike
#   GCC_x.y[.z]            up to GCC_4.8.0 (libgcc_s)
# Any other version (GLIBC_PRIVATE, GLIBC_ABI_DT_RELR, ...) is refused too.
# Prints one line per refused need, "FILE: needs VERSION (from LIBRARY)".
set -u
readelf=$1
shift
status=0

for file in "$@"; do
  needs=$("$readelf" -V -W "$file") || { echo "$file: cannot be read"; status=1; continue; }
  # "File: libc.so.6  Cnt: 3" opens a library's needs, "Name: GLIBC_2.14"
  # names one; only the version needs section has them.
  refused=$(printf '%s\n' "$needs" | awk '
    function newer(version, floor,    a, b, n, m, i, x, y) {
      n = split(version, a, ".")
      m = split(floor, b, ".")
      for (i = 1; i <= (n > m ? n : m); i++) {
        x = (i <= n) ? a[i] + 0 : 0
        y = (i <= m) ? b[i] + 0 : 0
        if (x != y) return x > y
      }
      return 0
    }
    /Version needs section/ { inneeds = 1; next }
    /^Version (symbols|definition) section/ { inneeds = 0; next }
    !inneeds { next }
    / File: / { for (i = 1; i <= NF; i++) if ($i == "File:") library = $(i + 1); next }
    / Name: / {
      for (i = 1; i <= NF; i++) if ($i == "Name:") v = $(i + 1)
      ok = 0
      if (v ~ /^GLIBC_[0-9]+(\.[0-9]+)*$/) ok = !newer(substr(v, 7), "2.17")
      else if (v ~ /^GLIBCXX_3\.4(\.[0-9]+)?$/) ok = !newer(substr(v, 9), "3.4.19")
      else if (v ~ /^CXXABI_1\.3(\.[0-9]+)?$/) ok = !newer(substr(v, 8), "1.3.7")
      else if (v ~ /^CXXABI_ARM_1\.3(\.[0-9]+)?$/) ok = !newer(substr(v, 12), "1.3.7")
      else if (v ~ /^GCC_[0-9]+(\.[0-9]+)*$/) ok = !newer(substr(v, 5), "4.8.0")
      if (!ok) print "needs " v " (from " library ")"
    }')
  if [ -n "$refused" ]; then
    printf '%s\n' "$refused" | sed "s|^|$file: |"
    status=1
  else
    echo "ok: $file needs nothing newer than glibc 2.17 and GCC 4.8's runtime"
  fi
done
exit $status
