#!/usr/bin/env python3
"""Prints what a PE file's TLS directory makes the Windows loader run: the
TLS callbacks, called on every thread's and the process's start and end
(DLL_PROCESS_DETACH at exit included), before and beside the entry point.
    tls none                 no TLS directory
    tls callbacks 0          a TLS directory without callbacks
    tls callbacks N RVA...   the callbacks' image addresses, in order
Exits 1, with the reason, when the file or its TLS directory is malformed."""
import sys

from pe_file import PeError, PeFile

TLS_DIRECTORY = 9

try:
    pe = PeFile(sys.argv[1])
    rva, size = pe.directory(TLS_DIRECTORY)
    if size == 0:
        print("tls none")
        sys.exit(0)
    # IMAGE_TLS_DIRECTORY: start and end of the template data, the index's
    # address, then the address of the null-ended list of callbacks.
    width = 8 if pe.wide else 4
    list_va = pe.address(pe.offset(rva) + 3 * width)
    callbacks = []
    if list_va:
        at = pe.offset(list_va - pe.image_base)
        while True:
            callback = pe.address(at)
            if callback == 0:
                break
            callbacks.append(callback - pe.image_base)
            at += width
    print("tls callbacks", len(callbacks), *("0x%x" % c for c in callbacks))
except PeError as error:
    print(error)
    sys.exit(1)
