"""A PE file as the Windows loader reads it: its optional header, data
directories and sections, for the DLL checks' readers (read_version.py,
read_tls.py). PeFile(path) raises PeError with the reason when the file is
no PE file or is cut short."""
import struct


class PeError(Exception):
    pass


class PeFile:
    def __init__(self, path):
        self.data = open(path, "rb").read()
        try:
            pe = struct.unpack_from("<I", self.data, 0x3C)[0]
            if self.data[pe:pe + 4] != b"PE\0\0":
                raise PeError("not a PE file")
            sections, optional_size = struct.unpack_from("<H12xH", self.data, pe + 6)
            optional = pe + 24
            magic = struct.unpack_from("<H", self.data, optional)[0]
            # PE32 (0x10B) or PE32+: the width of an address and where the
            # image base and the data directories are.
            self.wide = magic != 0x10B
            self.image_base = struct.unpack_from(
                "<Q" if self.wide else "<I", self.data, optional + (24 if self.wide else 28))[0]
            self._directories = optional + (112 if self.wide else 96)
            table = optional + optional_size
            self._spans = [struct.unpack_from("<8xIIII", self.data, table + 40 * i)
                           for i in range(sections)]
        except struct.error:
            raise PeError("truncated PE file")

    def directory(self, index):
        """(rva, size) of data directory INDEX (2 resources, 9 TLS, ...)."""
        try:
            return struct.unpack_from("<II", self.data, self._directories + 8 * index)
        except struct.error:
            raise PeError("truncated PE file")

    def offset(self, rva):
        """The file offset of the image address RVA."""
        for virtual_size, address, raw_size, raw in self._spans:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw + rva - address
        raise PeError("address 0x%x outside every section" % rva)

    def address(self, at):
        """The address-wide value (a VA) at file offset AT."""
        try:
            return struct.unpack_from("<Q" if self.wide else "<I", self.data, at)[0]
        except struct.error:
            raise PeError("truncated PE file")
