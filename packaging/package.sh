#!/usr/bin/env bash
# Assembles the plugin package from the libraries this machine built:
#   dist/folder/VHBrimtool.xojo_plugin/VHBrimtool/Build Resources/<platform>/<library>
#   dist/folder/VHBrimtool.xojo_plugin/VHBrimtool/IDE Resources/Help/index.html, ...
#   dist/VHBrimtool.xojo_plugin   (the same tree as a zip archive)
#
# Each library goes into the platform folder its binary format and machine
# call for (read with `file`), not the one its build directory suggests. Test
# builds never enter the package: a library that is no deliverable, a
# deliverable built for a platform other than its own (deliverables.txt:
# VHBrimtool3 as a Linux .so, VHBrimtool5 outside macOS) or a library that
# needs one of the project's stand-ins is left out.
#
#   packaging/package.sh [BUILD_ROOT [DIST]]     (defaults: build, dist)
set -euo pipefail
cd "$(dirname "$0")/.."
build_root="${1:-build}"
dist="${2:-dist}"

folder="$dist/folder/VHBrimtool.xojo_plugin"
plugin_root="$folder/VHBrimtool"
resources="$plugin_root/Build Resources"
help="$plugin_root/IDE Resources/Help"
archive="$dist/VHBrimtool.xojo_plugin"

# The deliverables and the platform each ships for (the first word of its
# package folders), from deliverables.txt.
declare -A ships_for=()
deliverables=()
while read -r name _ platform; do
  deliverables+=("$name")
  ships_for[$name]=$platform
done < <(grep -v '^[[:space:]]*\(#\|$\)' deliverables.txt)

# The platform folder for a library, from `file`; empty when none fits.
platform_of() {
  local desc
  desc=$(file -b "$1")
  case "$desc" in
    "PE32 executable (DLL)"*"Intel 80386"*) echo "Windows" ;;
    "PE32+ executable (DLL)"*"x86-64"*) echo "Windows x86-64" ;;
    "ELF 32-bit LSB shared object, ARM,"*) echo "Linux ARM" ;;
    "ELF 64-bit LSB shared object, ARM aarch64"*) echo "Linux arm64" ;;
    "ELF 64-bit LSB shared object, x86-64"*) echo "Linux x86-64" ;;
    "ELF 32-bit LSB shared object, Intel 80386"*) echo "Linux X86" ;;
    "Mach-O universal"*) echo "Mac Universal" ;;
    "Mach-O 64-bit"*"x86_64"*) echo "Mac x86-64" ;;
    "Mach-O 64-bit"*"arm64"*) echo "Mac arm64" ;;
    "Mach-O"*"i386"*) echo "Mac Cocoa" ;;
    *) echo "" ;;
  esac
}

# Why a library must stay out of the package; empty when it may go in.
test_build_reason() {
  local lib="$1" name platform="$2"
  name=$(basename "$lib")
  name="${name%%.*}"
  local ships="${ships_for[$name]:-}"
  if [ -z "$ships" ] || [[ "$platform" != "$ships"* ]]; then
    echo "a test build ($name built for $platform)"
    return
  fi
  # A library that needs a stand-in was linked for tests.
  local needs=""
  case "$platform" in
    Linux*) needs=$(readelf -d "$lib" 2>/dev/null | grep NEEDED || true) ;;
    Windows*) needs=$(objdump -p "$lib" 2>/dev/null | grep "DLL Name" || true) ;;
  esac
  if grep -qi standin <<<"$needs"; then
    echo "linked against a stand-in"
  fi
}

rm -rf "$folder" "$archive"
mkdir -p "$resources" "$help"

# Shipped builds: the Windows, Linux and macOS presets (macos-universal here,
# macos or macos-i386 on a Mac).
shipped=0
for preset_dir in "$build_root"/native "$build_root"/win32 "$build_root"/win64 \
                  "$build_root"/arm32 "$build_root"/arm64 "$build_root"/macos*; do
  [ -d "$preset_dir/plugins" ] || continue
  for lib in "$preset_dir"/plugins/VHBrimtool*; do
    [ -f "$lib" ] || continue
    platform=$(platform_of "$lib")
    if [ -z "$platform" ]; then
      echo "package: $lib: not a library for any package platform ($(file -b "$lib"))" >&2
      exit 1
    fi
    reason=$(test_build_reason "$lib" "$platform")
    if [ -n "$reason" ]; then
      echo "package: leaving out $lib: $reason"
      continue
    fi
    target="$resources/$platform/$(basename "$lib")"
    if [ -e "$target" ]; then
      echo "package: two libraries for $platform/$(basename "$lib"); refusing to choose" >&2
      exit 1
    fi
    mkdir -p "$resources/$platform"
    cp "$lib" "$target"
    # Debug information stays in the build; the package ships stripped code.
    if [ "$platform" = "Linux x86-64" ]; then
      strip --strip-debug "$target"
    fi
    echo "package: $platform/$(basename "$lib")  <-  $lib"
    shipped=$((shipped + 1))
  done
done
if [ "$shipped" -eq 0 ]; then
  echo "package: no shipped library was built" >&2
  exit 1
fi

# Help, from the records of the native builds (test builds are fine to read).
natives=()
for name in "${deliverables[@]}"; do
  if [ -f "$build_root/native/plugins/$name.so" ]; then natives+=("$build_root/native/plugins/$name.so"); fi
done
"$build_root/native/packaging/vh-help" --out "$help" --package "$resources" "${natives[@]}"

# The zip archive: one top folder, VHBrimtool/.
archive_abs="$(cd "$dist" && pwd)/$(basename "$archive")"
(cd "$folder" && cmake -E tar cf "$archive_abs" --format=zip VHBrimtool)
