#!/usr/bin/env bash
# The Mach-O check fails misbuilt libraries and names every fault in them.
#   check_macho_rejects_test.sh SYSROOT VERSION I386_SYSROOT
# Builds, with the same clang and ld64.lld as the macos-universal preset:
# a universal library from misbuilt_plugin.cpp against a copy of SYSROOT
# whose AppKit stub also offers _CFRelease and whose libSystem offers
# _getenv, linked without CoreFoundation, unsigned, for macOS 10.13, with no
# version; a library with only an x86_64 slice; and a universal library
# signed as clang's linker run signs it (the identifier a temporary file
# name), of another version. Each is checked against VHBrimtool5's
# expectations, and the misbuilt one also against a table of its own, for
# the exports a table names and the imports it allows on one slice only.
# And, with clang and ld64.lld.darwinold against the i386 SDK the
# macos-i386 preset makes (I386_SYSROOT), a 32-bit library with Objective-C
# metadata, stubs, a second export and too new a macOS, checked as an i386
# one; and the universal library checked as if it had to be a thin one.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sysroot=$1
version=$2
i386_sysroot=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

lipo=$(command -v llvm-lipo || ls /usr/lib/llvm-*/bin/llvm-lipo 2>/dev/null | head -n1)
mkdir -p "$work/bin" && ln -s "$lipo" "$work/bin/lipo"
cp -r "$sysroot" "$work/sysroot"
sed -i 's/symbols: *\[ _NSApp \]/symbols: [ _NSApp, _CFRelease ]/' \
  "$work/sysroot/System/Library/Frameworks/AppKit.framework/AppKit.tbd"
sed -i 's/_free, _malloc,/_free, _getenv, _malloc,/' "$work/sysroot/usr/lib/libSystem.tbd"

build() {  # build OUTPUT CLANG-ARGS...
  local out=$1
  shift
  clang++ --target=x86_64-apple-macos10.13 -B"$work/bin" -isysroot "$work/sysroot" -fuse-ld=lld \
    -nostdlib++ -stdlib=libc++ -fvisibility=hidden -dynamiclib "$@" \
    -o "$out" "$here/misbuilt_plugin.cpp" -framework AppKit -lobjc || exit 1
}
build "$work/misbuilt.dylib" -arch x86_64 -arch arm64 -Wl,-no_adhoc_codesign
build "$work/thin.dylib" -arch x86_64
build "$work/VHBrimtool5.dylib" -arch x86_64 -arch arm64 \
  -Wl,-current_version,0.0.1 -Wl,-compatibility_version,0.0.1

failed=0
thin=  # the architecture of a thin library to check for, if any
expect() {  # expect LIBRARY EXPECTED COMPLAINT...
  local lib=$1 table=$2 output status
  shift 2
  output=$(bash "$here/check_macho.sh" "$lib" "$table" "$version" $thin)
  status=$?
  echo "$output"
  if [ "$status" -eq 0 ]; then
    echo "FAIL: the check passed $(basename "$lib")"
    failed=1
  fi
  for expected in "$@"; do
    if ! grep -qF ": $expected" <<<"$output"; then
      echo "FAIL: no complaint '$expected'"
      failed=1
    fi
  done
}
expect "$work/misbuilt.dylib" "$here/VHBrimtool5.expected" \
  'x86_64: unexpected export _Extra' \
  'arm64: unexpected export _Extra' \
  'x86_64: _CFRelease imported from AppKit, expected CoreFoundation' \
  'x86_64: unexpected import _getenv (from libSystem)' \
  'x86_64: minimum macOS '"'"'10.13'"'"', expected 10.9' \
  'x86_64: does not link /System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation' \
  'arm64: code signature: no LC_CODE_SIGNATURE' \
  'x86_64: no text "OSXDockTile"' \
  "x86_64: current version '0.0.0', expected $version" \
  "arm64: compatibility version '0.0.0', expected ${version%%.*}.0.0"
expect "$work/thin.dylib" "$here/VHBrimtool5.expected" \
  'not a universal (fat) Mach-O file' \
  "architectures 'x86_64', expected x86_64 and arm64"
expect "$work/VHBrimtool5.dylib" "$here/VHBrimtool5.expected" \
  "arm64: current version '0.0.1', expected $version" \
  "x86_64: compatibility version '0.0.1', expected ${version%%.*}.0.0" \
  "arm64: code signature: identifier '"
cat >"$work/own.expected" <<'EOF'
link /usr/lib/libSystem.B.dylib
export _REALPluginMain
export _uuid_pack
import _CFRelease AppKit arm64
EOF
expect "$work/misbuilt.dylib" "$work/own.expected" \
  'x86_64: _uuid_pack is not exported' \
  'arm64: _uuid_pack is not exported' \
  'x86_64: unexpected import _CFRelease (from AppKit)' \
  'x86_64: links /usr/lib/libobjc.A.dylib'
if grep -q 'arm64: unexpected import _CFRelease' <<<"$(bash "$here/check_macho.sh" "$work/misbuilt.dylib" "$work/own.expected" "$version")"; then
  echo "FAIL: an import allowed on arm64 was refused there"
  failed=1
fi

# The 32-bit library: compiled as Objective-C++ and linked straight, as
# the macos-i386 toolchain does not (the linker cannot read the image info
# section, so that alone is taken out).
darwinold=$(command -v ld64.lld.darwinold-13 || command -v ld64.lld.darwinold)
clang++ --target=i386-apple-macosx10.13 -fno-asynchronous-unwind-tables -fno-unwind-tables \
  -fno-exceptions -c "$here/misbuilt_plugin_i386.mm" -o "$work/i386.o" || exit 1
llvm-objcopy --remove-section=__OBJC,__image_info "$work/i386.o" || exit 1
"$darwinold" -arch i386 -dylib -macosx_version_min 10.13 -sdk_version 10.13 \
  -install_name @rpath/VHBrimtool5.dylib -current_version "$version" \
  -compatibility_version "${version%%.*}.0.0" -syslibroot "$i386_sysroot" \
  "$work/i386.o" -lSystem -lobjc -o "$work/i386.dylib" 2>/dev/null || exit 1
thin=i386
expect "$work/i386.dylib" "$here/VHBrimtool5.expected" \
  'i386: Objective-C metadata (__OBJC,__message_refs' \
  'i386: stubs or import sections (__TEXT,__stubs' \
  'i386: unexpected export _Extra' \
  "i386: minimum macOS '10.13', expected 10.9" \
  'i386: does not link /System/Library/Frameworks/AppKit.framework/Versions/C/AppKit'
expect "$work/VHBrimtool5.dylib" "$here/VHBrimtool5.expected" \
  'a universal (fat) Mach-O file, expected a thin i386 one' \
  "architectures 'x86_64 arm64', expected i386"
exit "$failed"
