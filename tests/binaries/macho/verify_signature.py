#!/usr/bin/env python3
"""Verifies the code signature of a thin 64-bit Mach-O file: it has an
LC_CODE_SIGNATURE whose SuperBlob holds a CodeDirectory, and every page hash
of that directory matches the file's bytes up to the signature (as the
kernel checks each page of an arm64 library before it runs it).
    verify_signature.py SLICE [IDENTIFIER]
With IDENTIFIER, the CodeDirectory's identifier (what macOS names the signed
code by) must be that.
Exits 0 when the signature is whole; otherwise prints why and exits 1."""
import hashlib
import struct
import sys

LC_CODE_SIGNATURE = 0x1D
CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0
CSMAGIC_CODEDIRECTORY = 0xFADE0C02
HASHES = {1: hashlib.sha1, 2: hashlib.sha256}


def fail(why):
    print(why)
    sys.exit(1)


data = open(sys.argv[1], "rb").read()
if len(data) < 32 or struct.unpack_from("<I", data, 0)[0] != 0xFEEDFACF:
    fail("not a thin 64-bit Mach-O file")
ncmds = struct.unpack_from("<I", data, 16)[0]
offset, signature = 32, None
for _ in range(ncmds):
    cmd, size = struct.unpack_from("<II", data, offset)
    if cmd == LC_CODE_SIGNATURE:
        signature = struct.unpack_from("<II", data, offset + 8)
    if size < 8:
        fail("malformed load command")
    offset += size
if signature is None:
    fail("no LC_CODE_SIGNATURE (the slice is not signed)")
start, length = signature
if start + length > len(data):
    fail("signature outside the file")
magic, _, count = struct.unpack_from(">III", data, start)
if magic != CSMAGIC_EMBEDDED_SIGNATURE:
    fail("no embedded signature SuperBlob")
directory = None
for i in range(count):
    _, blob = struct.unpack_from(">II", data, start + 12 + 8 * i)
    if struct.unpack_from(">I", data, start + blob)[0] == CSMAGIC_CODEDIRECTORY:
        directory = start + blob
        break
if directory is None:
    fail("no CodeDirectory")
(magic, _, _, _, hash_offset, identifier_offset, _, code_slots, code_limit, hash_size,
 hash_type, _, page_shift) = struct.unpack_from(">IIIIIIIIIBBBB", data, directory)
if len(sys.argv) > 2:
    identifier_at = directory + identifier_offset
    identifier = data[identifier_at:data.index(b"\0", identifier_at)].decode("utf-8", "replace")
    if identifier != sys.argv[2]:
        fail("identifier '%s', expected '%s'" % (identifier, sys.argv[2]))
if hash_type not in HASHES:
    fail("unknown hash type %d" % hash_type)
if code_limit != start:
    fail("the signature covers %d bytes, not the %d before it" % (code_limit, start))
page = 1 << page_shift
if code_slots != (code_limit + page - 1) // page:
    fail("%d page hashes for %d bytes" % (code_slots, code_limit))
for slot in range(code_slots):
    chunk = data[slot * page:min((slot + 1) * page, code_limit)]
    want = data[directory + hash_offset + slot * hash_size:
                directory + hash_offset + (slot + 1) * hash_size]
    if HASHES[hash_type](chunk).digest()[:hash_size] != want:
        fail("page %d does not match its hash" % slot)
