#!/bin/sh
# run_on_old_glibc.sh ROOT TRIPLET EMULATOR PROGRAM PLUGIN CATALOGUE
# Runs the floor host (PROGRAM) on PLUGIN with the glibc, libstdc++ and
# libgcc_s unpacked into ROOT (an older Debian's libc6, libstdc++6 and
# libgcc-s1, as scripts/setup fetches them): through ROOT's own dynamic
# loader, with ROOT's library folders searched first, under EMULATOR
# ("qemu-arm" and so on, "-" for none). The floor host checks that the
# process runs on ROOT's glibc.
#
# As root, it runs in a network namespace of its own holding two Ethernet
# interfaces with known addresses, which the floor host must read back;
# otherwise on the machine's own interfaces, checking their form only.
set -eu
root=$1 triplet=$2 emulator=$3 program=$4 plugin=$5 catalogue=$6

loader=$(ls "$root"/lib/"$triplet"/ld-[0-9]*.so 2>/dev/null | head -1)
libc_version=${loader##*/ld-}
libc_version=${libc_version%.so}
if [ -z "$loader" ]; then
  echo "FAIL: no dynamic loader in $root/lib/$triplet (scripts/setup unpacks it)"
  exit 1
fi
run="$loader --library-path $root/lib/$triplet:$root/usr/lib/$triplet $program --glibc $libc_version"
if [ "$emulator" != - ]; then
  # -L: the emulator's own look-ups (the loader's) are made in ROOT too.
  run="$emulator -L $root $run"
fi
unset DISPLAY

if [ "$(id -u)" -ne 0 ] || ! unshare --net true 2>/dev/null; then
  echo "(not root: the machine's own interfaces, checked for their form)"
  # shellcheck disable=SC2086  # the command's words
  exec $run "$plugin" "$catalogue"
fi
exec unshare --net sh -c '
  set -e
  ip link set lo up
  ip link add name fa type veth peer name fb
  ip link set dev fa address 00:1a:2b:3c:4d:5e
  ip addr add 10.210.0.1/24 dev fa
  ip link add name ga type veth peer name gb
  ip link set dev ga address a2:bc:de:f0:09:87
  ip addr add 10.210.1.1/24 dev ga
  for dev in fa fb ga gb; do ip link set dev $dev up; done
  exec '"$run"' --ethernet "00 1A 2B 3C 4D 5E,A2 BC DE F0 09 87" "$0" "$1"
' "$plugin" "$catalogue"
