#!/usr/bin/env bash
# Assembles one plugin package per deliverable (deliverables.txt) from the
# libraries this machine built:
#   dist/folder/NAME.xojo_plugin/NAME/Build Resources/<platform>/NAME.<ext>
#   dist/folder/NAME.xojo_plugin/NAME/IDE Resources/Help/index.html, ...
#   dist/NAME.xojo_plugin   (the same tree as a zip archive)
#
# Each library goes into the platform folder its binary format and machine
# call for (read with `file`), not the one its build directory suggests. Only
# a build's plugins/ folder is read (and its plugins-<arch>/, a universal
# library's slice alone: Mac x86-64); the test builds against the project's
# stand-ins live in standin-plugins/ and are never looked at, and a library
# that needs a stand-in all the same is left out. Every package should hold
# all the platforms of platforms.txt; the ones it lacks are named at the
# end, with the platforms each package holds, the suite's version (the one
# in the root CMakeLists.txt, as vh-help reports it) and how to install it.
#
#   packaging/package.sh [BUILD_ROOT [DIST]]     (defaults: build, dist)
set -euo pipefail
cd "$(dirname "$0")/.."
build_root="${1:-build}"
dist="${2:-dist}"

# The platform folders every package ships (platforms.txt).
source scripts/platforms.sh
vh_read_platforms .
required=("${vh_folder[@]}")

# The deliverables, one package each (the first column of deliverables.txt).
mapfile -t deliverables < <(sed -n 's/^\([^#[:space:]][^[:space:]]*\).*/\1/p' deliverables.txt)
if [ ${#deliverables[@]} -eq 0 ]; then
  echo "package: deliverables.txt names no library" >&2
  exit 1
fi
is_deliverable() {
  local d
  for d in "${deliverables[@]}"; do [ "$d" = "$1" ] && return 0; done
  return 1
}

# The platform folders for a library, from `file`, one a line: the rows of
# platforms.txt that describe it, or one of the folders only a build on a
# Mac fills; nothing when none fits.
platform_of() {
  local folder
  folder=$(vh_platform_of "$1")
  if [ -z "$folder" ]; then
    case "$(file -b "$1")" in
      "Mach-O 64-bit"*"arm64"*) folder="Mac arm64" ;;
    esac
  fi
  if [ -n "$folder" ]; then echo "$folder"; fi
}

# The libraries a library needs, one a line.
needed_by() {
  case "$2" in
    Linux*) readelf -d "$1" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' ;;
    Windows*) llvm-objdump -p "$1" 2>/dev/null | sed -n 's/.*DLL Name: //p' ;;
    # (--dylibs-used lists the library's own install name too; that is no need.)
    Mac*) llvm-objdump --macho --dylibs-used --arch=all "$1" 2>/dev/null |
            sed -n 's/^[[:space:]]\+\([^ ]*\) (.*/\1/p' | grep -v "/$(basename "$1")\$" || true ;;
  esac
}

# Outputs of earlier runs go, the packages of former layouts with them.
rm -rf "$dist/folder"
rm -f "$dist"/*.xojo_plugin
mkdir -p "$dist/folder"
for name in "${deliverables[@]}"; do
  mkdir -p "$dist/folder/$name.xojo_plugin/$name/Build Resources"
done

# Shipped builds: the presets of platforms.txt, and macos on a Mac.
mapfile -t presets < <(vh_platform_presets)
shipped_dirs=()
for preset in "${presets[@]}" macos; do
  [[ " ${shipped_dirs[*]} " == *" $build_root/$preset "* ]] || shipped_dirs+=("$build_root/$preset")
done
for preset_dir in "${shipped_dirs[@]}"; do
  [ -d "$preset_dir/plugins" ] || continue
  for lib in "$preset_dir"/plugins/* "$preset_dir"/plugins-*/*; do
    [ -f "$lib" ] || continue
    file_name=$(basename "$lib")
    name="${file_name%%.*}"
    if ! is_deliverable "$name"; then
      echo "package: leaving out $lib: not a deliverable"
      continue
    fi
    mapfile -t platforms < <(platform_of "$lib")
    if [ ${#platforms[@]} -eq 0 ]; then
      echo "package: $lib: not a library for any package platform ($(file -b "$lib"))" >&2
      exit 1
    fi
    needs=$(needed_by "$lib" "${platforms[0]}")
    if grep -qi standin <<<"$needs"; then
      echo "package: leaving out $lib: linked against a stand-in"
      continue
    fi
    resources="$dist/folder/$name.xojo_plugin/$name/Build Resources"
    # (A library goes into every folder whose row describes it.)
    for platform in "${platforms[@]}"; do
      target="$resources/$platform/$file_name"
      if [ -n "$(ls -A "$resources/$platform" 2>/dev/null)" ]; then
        echo "package: two libraries of $name for $platform ($lib and $(ls "$resources/$platform")); refusing to choose" >&2
        exit 1
      fi
      mkdir -p "$resources/$platform"
      cp "$lib" "$target"
      # Debug information stays in the build; the package ships stripped code.
      if [ "$platform" = "Linux x86-64" ]; then
        strip --strip-debug "$target"
      fi
      echo "package: $name: $platform/$file_name  <-  $lib"
    done
  done
done

help_tool="$build_root/native/packaging/vh-help"
if [ ! -x "$help_tool" ]; then
  echo "package: $help_tool is not built; it writes every package's Help" >&2
  exit 1
fi
version=$("$help_tool" --version)

summary=()
for name in "${deliverables[@]}"; do
  plugin_root="$dist/folder/$name.xojo_plugin/$name"
  resources="$plugin_root/Build Resources"
  if [ -z "$(ls -A "$resources")" ]; then
    echo "package: no library of $name was built" >&2
    exit 1
  fi
  # Help, from the records of the plugin's native build (for the IDE on this
  # platform); it documents this plugin's members alone.
  native="$build_root/native/plugins/$name.so"
  if [ ! -f "$native" ]; then
    echo "package: $native is not built; the Help of $name is made from it" >&2
    exit 1
  fi
  mkdir -p "$plugin_root/IDE Resources/Help"
  "$help_tool" --out "$plugin_root/IDE Resources/Help" \
    --package "$resources" "$native"

  # The zip archive: one top folder, named after the plugin.
  archive_abs="$(cd "$dist" && pwd)/$name.xojo_plugin"
  (cd "$dist/folder/$name.xojo_plugin" && cmake -E tar cf "$archive_abs" --format=zip "$name")

  held=()
  missing=()
  for platform in "${required[@]}"; do
    if [ -d "$resources/$platform" ]; then held+=("$platform"); else missing+=("$platform"); fi
  done
  for platform_dir in "$resources"/*; do
    platform=$(basename "$platform_dir")
    if [[ " ${required[*]} " != *" $platform "* ]]; then held+=("$platform"); fi
  done
  summary+=("$dist/$name.xojo_plugin   version $version")
  summary+=("  holds:   $(printf '%s, ' "${held[@]}" | sed 's/, $//')")
  if [ ${#missing[@]} -gt 0 ]; then
    summary+=("  MISSING: $(printf '%s, ' "${missing[@]}" | sed 's/, $//') (no library built for it)")
  fi
  summary+=("  install: quit Xojo, remove any older $name.xojo_plugin from the Plugins folder beside the Xojo IDE (two copies break compiling), copy this one in, start Xojo")
done
echo
for line in "${summary[@]}"; do
  # A blank line between packages.
  if [[ "$line" == "$dist/"* ]] && [ "$line" != "${summary[0]}" ]; then echo; fi
  printf '%s\n' "$line"
done
