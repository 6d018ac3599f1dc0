#!/usr/bin/env python3
"""The 32-bit macOS library's SDK, made from the project's own one.

ld64.lld.darwinold (the one linker here that writes i386 Mach-O) reads no
text stubs (.tbd): it links against real libraries. So each stub of
src/platform/macos-sdk becomes a small i386 Mach-O dynamic library with the
same install name, versions and exported names (those the stub lists for
i386-macos, nothing else), built from generated C: linking a name no stub
lists for i386 fails, as it does for the other slices. The headers are the
project's own (usr/include, linked). imports.txt lists every exported name,
for the compiler launcher (macos-i386-cc.sh).

  macos-i386-sdk.py SOURCE_SDK OUTPUT_DIR CLANG LINKER
  macos-i386-sdk.py --stub TBD OUTPUT_DYLIB CLANG LINKER SDK_DIR
The second form makes one more library, linked with SDK_DIR's libSystem,
and lists its names in OUTPUT_DYLIB.imports beside SDK_DIR's imports.txt.
"""
import os
import re
import subprocess
import sys

TARGET = "i386-macos"


def read_stub(path):
    """install name, current and compatibility versions, exported names."""
    text = re.sub(r"#[^\n]*", "", open(path).read())

    def field(name, default=None):
        m = re.search(r"^%s:\s*'?([^'\n]+?)'?\s*$" % re.escape(name), text, re.M)
        return m.group(1) if m else default

    names = []
    for targets, symbols in re.findall(r"targets:\s*\[([^\]]*)\]\s*symbols:\s*\[([^\]]*)\]", text):
        if TARGET in [t.strip() for t in targets.split(",")]:
            names += [s.strip().strip("'") for s in symbols.split(",") if s.strip()]
    return field("install-name"), field("current-version", "1"), field("compatibility-version", "1"), names


def build(stub, out_path, clang, linker, link_with, exported):
    install_name, current, compatibility, names = read_stub(stub)
    exported += names
    if not install_name or not names:
        sys.exit("%s: no install name or no %s names" % (stub, TARGET))
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    source = out_path + ".c"
    with open(source, "w") as c:
        c.write("/* Generated from %s: the names it exports for %s. */\n" % (os.path.basename(stub), TARGET))
        for i, name in enumerate(names):
            # The Mach-O name exactly ("dyld_stub_binder" has no underscore).
            c.write('void stub%d(void) __asm__("%s");\nvoid stub%d(void) {}\n' % (i, name, i))
    obj = out_path + ".o"
    subprocess.check_call([clang, "-target", "i386-apple-macosx10.9", "-O1", "-fno-asynchronous-unwind-tables",
                           "-fno-unwind-tables", "-c", source, "-o", obj])
    subprocess.check_call([linker, "-arch", "i386", "-dylib", "-macosx_version_min", "10.9", "-sdk_version", "10.9",
                           "-install_name", install_name, "-current_version", current,
                           "-compatibility_version", compatibility, obj] + link_with + ["-o", out_path])
    os.remove(source)
    os.remove(obj)


def main():
    if sys.argv[1] == "--stub":
        stub, out_path, clang, linker, sdk = sys.argv[2:7]
        exported = []
        build(stub, out_path, clang, linker, [os.path.join(sdk, "usr/lib/libSystem.dylib")], exported)
        with open(os.path.join(sdk, "imports.txt")) as sdk_names, open(out_path + ".imports", "w") as listing:
            listing.write(sdk_names.read() + "".join(name + "\n" for name in exported))
        return
    source_sdk, out, clang, linker = sys.argv[1:5]
    lib = os.path.join(out, "usr", "lib")
    os.makedirs(lib, exist_ok=True)
    include = os.path.join(out, "usr", "include")
    if not os.path.lexists(include):
        os.symlink(os.path.join(os.path.abspath(source_sdk), "usr", "include"), include)
    system = os.path.join(lib, "libSystem.dylib")
    exported = []
    build(os.path.join(source_sdk, "usr/lib/libSystem.tbd"), system, clang, linker, [], exported)
    build(os.path.join(source_sdk, "usr/lib/libobjc.tbd"), os.path.join(lib, "libobjc.dylib"), clang, linker,
          [system], exported)
    frameworks = os.path.join(source_sdk, "System/Library/Frameworks")
    for folder in sorted(os.listdir(frameworks)):
        name = folder[: -len(".framework")]
        build(os.path.join(frameworks, folder, name + ".tbd"),
              os.path.join(out, "System/Library/Frameworks", folder, name), clang, linker, [system], exported)
    # Every imported name, one a line, for the compiler launcher (macos-i386-cc.sh).
    with open(os.path.join(out, "imports.txt"), "w") as listing:
        listing.write("".join(name + "\n" for name in sorted(set(exported))))


if __name__ == "__main__":
    main()
