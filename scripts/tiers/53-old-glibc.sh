#!/usr/bin/env bash
# The Linux libraries against the oldest systems they ship for. For each
# Linux machine (the Linux rows of platforms.txt): the three plugins, built
# as shipped, must need nothing newer than glibc 2.17 and GCC 4.8's C++
# runtime (a check that also refuses a library built without that floor),
# and each one starts on Debian 11's glibc 2.31, libstdc++ and libgcc_s
# (which scripts/setup unpacks into a root of their own for each machine):
# the floor host, itself built to the floor, loads it through that root's
# dynamic loader (under qemu for the other machines), compares what it
# registers with tests/catalogues/ and calls its GUID, Ethernet (in a
# network namespace of its own, as root), word and desktop members.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup
source scripts/platforms.sh
vh_read_platforms .
presets=()
for i in "${!vh_folder[@]}"; do
  if [ -n "${vh_machine[$i]}" ]; then presets+=("${vh_preset[$i]}"); fi
done
for preset in "${presets[@]}"; do
  echo "--- $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target VHBrimtool3 VHBrimtoolLinux VHBrimtool5 floor_host \
    glibc_floor_misbuilt_fixture
  ctest --preset "$preset" -R glibc --no-tests=error -j2
done
