#!/bin/sh
# check_no_x11.sh LIBRARY READELF
# The Linux VHBrimtool3 loads the X client library at run time; it must not
# name any X library among the libraries it needs, or it would not load
# where there is no X.
set -u
lib=$1 readelf=$2
needed=$("$readelf" -d "$lib" | grep '(NEEDED)') || { echo "cannot read $lib"; exit 1; }
if echo "$needed" | grep -qi 'libX'; then
  echo "$lib needs an X library:"
  echo "$needed"
  exit 1
fi
echo "ok: $lib needs no X library"
