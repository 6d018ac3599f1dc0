#!/usr/bin/env python3
"""Prints a PE file's version resource (RT_VERSION, VS_VERSIONINFO), as
Windows reads it for Explorer's Details tab:
    FILEVERSION a.b.c.d
    PRODUCTVERSION a.b.c.d
    <key>=<value>        one line per string of its StringFileInfo
Exits 1, with the reason, when the file has no well-formed version resource."""
import struct
import sys

from pe_file import PeError, PeFile

RT_VERSION = 16
RESOURCE_DIRECTORY = 2
FIXED_SIGNATURE = 0xFEEF04BD


def fail(why):
    print(why)
    sys.exit(1)


try:
    pe = PeFile(sys.argv[1])
    data = pe.data
    resource_rva, resource_size = pe.directory(RESOURCE_DIRECTORY)
    if resource_size == 0:
        fail("no resources")
    root = pe.offset(resource_rva)

    def entries(directory, want=None):
        named, ids = struct.unpack_from("<12xHH", data, root + directory)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, root + directory + 16 + 8 * i)
            if want is None or name == want:
                yield target

    def first(directory, want=None):
        for target in entries(directory, want):
            return target & 0x7FFFFFFF
        fail("no version resource")

    leaf = first(first(first(0, RT_VERSION)))
    data_rva, size = struct.unpack_from("<II", data, root + leaf)
    start = pe.offset(data_rva)
    blob = data[start:start + size]
except PeError as error:
    fail(str(error))
except struct.error:
    fail("truncated PE file")


def align(n):
    return (n + 3) & ~3


def block(at):
    """One VERSIONINFO block: (key, value bytes, is text, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", blob, at)
    end = at + length
    key_end = at + 6
    while blob[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = blob[at + 6:key_end].decode("utf-16-le")
    value_at = align(key_end + 2)
    value_size = value_length * 2 if kind == 1 else value_length
    value = blob[value_at:value_at + value_size]
    children = []
    child = align(value_at + value_size)
    while child < end:
        children.append(block(child))
        child = align(children[-1][4])
    return key, value, kind == 1, children, end


try:
    key, fixed, _, children, _ = block(0)
    if key != "VS_VERSION_INFO" or len(fixed) < 52:
        fail("no VS_VERSION_INFO with fixed file information")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != FIXED_SIGNATURE:
        fail("bad VS_FIXEDFILEINFO signature 0x%x" % signature)
    words = lambda ms, ls: "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    print("FILEVERSION", words(file_ms, file_ls))
    print("PRODUCTVERSION", words(product_ms, product_ls))
    for info in children:
        if info[0] != "StringFileInfo":
            continue
        for language in info[3]:
            for name, value, text, _, _ in language[3]:
                shown = value.decode("utf-16-le").rstrip("\0") if text else value.hex()
                print("%s=%s" % (name, shown))
except (struct.error, UnicodeDecodeError):
    fail("malformed version resource")
