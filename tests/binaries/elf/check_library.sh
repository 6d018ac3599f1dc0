#!/bin/sh
# check_library.sh LIBRARY NM READELF PROCESSOR
# The library defines exactly REALPluginMain and the four UUID routines among
# its dynamic symbols; a 32-bit ARM build is Thumb-2 code with arguments in
# VFP registers (hard-float).
set -u
lib=$1 nm=$2 readelf=$3 processor=$4
status=0

expected="REALPluginMain
uuid_generate_time
uuid_pack
uuid_unpack
uuid_unparse"
actual=$("$nm" -D --defined-only "$lib" | awk '{print $NF}' | sort)
if [ "$actual" != "$expected" ]; then
  echo "dynamic symbols defined by $lib:"
  echo "$actual"
  echo "expected exactly:"
  echo "$expected"
  status=1
fi

case "$processor" in
  arm*)
    attributes=$("$readelf" -A "$lib")
    echo "$attributes" | grep -q "Tag_THUMB_ISA_use: Thumb-2" || { echo "not Thumb-2:"; echo "$attributes"; status=1; }
    echo "$attributes" | grep -q "Tag_ABI_VFP_args: VFP registers" || { echo "not hard-float:"; echo "$attributes"; status=1; }
    ;;
esac

[ $status -eq 0 ] && echo "ok: $lib exports only REALPluginMain and the four UUID routines"
exit $status
