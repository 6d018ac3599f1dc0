/*
 * Identifies a library by the magic number at its start, then reads the few header fields that
 * tell its machine, width and kind. ReadBinaryFormat loads at most the first 4 MiB into a buffer
 * and tries ELF, PE, universal Mach-O and thin Mach-O in turn, returning from the first that
 * matches. The small readers above it answer 0 beyond the buffer's end, and Describe turns the
 * result into one line of text.
 */
#include "binary_format.h"

#include <fstream>
#include <vector>

namespace vhtest {
namespace {

uint16_t U16(const std::vector<unsigned char> &b, size_t at) {
  return at + 2 <= b.size() ? static_cast<uint16_t>(b[at] | b[at + 1] << 8) : 0;
}
// The range check covers all four bytes, so a value cut off by the end of the buffer reads as 0,
// not as its lower half.
uint32_t U32(const std::vector<unsigned char> &b, size_t at) {
  return at + 4 <= b.size() ? static_cast<uint32_t>(U16(b, at) | uint32_t{U16(b, at + 2)} << 16) : 0;
}
uint32_t U32BigEndian(const std::vector<unsigned char> &b, size_t at) {
  return at + 4 <= b.size() ? uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 |
                                  uint32_t{b[at + 2]} << 8 | b[at + 3]
                            : 0;
}

// One thin Mach-O at `at` (64-bit, or 32-bit i386): its architecture's
// name, and whether it is a dynamic library; false when there is none there.
bool ReadMachOSlice(const std::vector<unsigned char> &b, size_t at, std::string *arch, bool *dylib) {
  if (U32(b, at) != 0xFEEDFACF && U32(b, at) != 0xFEEDFACE) return false;
  // The CPU type; 0x01000000 marks the 64-bit variant, so x86_64 is i386's 7 with that bit set.
  switch (U32(b, at + 4)) {
    case 0x01000007: *arch = "x86_64"; break;
    case 0x0100000C: *arch = "arm64"; break;
    case 7: *arch = "i386"; break;
    default: *arch = "cpu " + std::to_string(U32(b, at + 4)); break;
  }
  *dylib = U32(b, at + 12) == 6;  // MH_DYLIB
  return true;
}

}  // namespace

BinaryFormat ReadBinaryFormat(const std::string &path) {
  BinaryFormat f;
  std::ifstream in(path, std::ios::binary);
  // The headers a universal Mach-O file points to lie anywhere in it.
  std::vector<unsigned char> b(1 << 22);
  in.read(reinterpret_cast<char *>(b.data()), static_cast<std::streamsize>(b.size()));
  // Keeps only the bytes read. A file that cannot be opened leaves the buffer empty, matches no
  // format and ends as "not a library".
  b.resize(static_cast<size_t>(in.gcount()));
  if (b.size() >= 20 && b[0] == 0x7F && b[1] == 'E' && b[2] == 'L' && b[3] == 'F') {
    f.kind = BinaryFormat::Elf;
    f.bits = b[4] == 2 ? 64 : 32;
    if (b[5] != 1) f.error = "not little-endian";
    f.sharedObject = U16(b, 16) == 3;  // ET_DYN
    f.machine = U16(b, 18);
    // The flags follow three address-sized fields, 4 bytes wider each in a 64-bit file: 36 + 3 * 4
    // = 48.
    uint32_t flags = U32(b, f.bits == 64 ? 48 : 36);
    f.armHardFloat = f.machine == 40 && (flags & 0x400) != 0;
    return f;
  }
  if (b.size() >= 64 && b[0] == 'M' && b[1] == 'Z') {
    uint32_t pe = U32(b, 0x3C);
    // The 26 bytes are the 4-byte signature, the 20-byte COFF header and the 2-byte
    // optional-header magic read below.
    if (pe + 26 > b.size() || b[pe] != 'P' || b[pe + 1] != 'E' || b[pe + 2] || b[pe + 3]) {
      f.error = "MZ file without a PE header";
      return f;
    }
    f.kind = BinaryFormat::Pe;
    f.machine = U16(b, pe + 4);
    f.sharedObject = (U16(b, pe + 22) & 0x2000) != 0;  // IMAGE_FILE_DLL
    uint16_t magic = U16(b, pe + 24);
    f.bits = magic == 0x20B ? 64 : magic == 0x10B ? 32 : 0;
    return f;
  }
  if (b.size() >= 8 && U32BigEndian(b, 0) == 0xCAFEBABE) {  // universal: big-endian fat header
    f.kind = BinaryFormat::MachO;
    f.bits = 64;
    f.sharedObject = true;
    uint32_t count = U32BigEndian(b, 4);
    for (uint32_t i = 0; i < count; ++i) {
      std::string arch;
      bool dylib = false;
      // Entries of 20 bytes follow the 8-byte fat header, each with its slice's file offset 8
      // bytes in: for i = 1 that is read at 8 + 20 + 8 = 36.
      if (!ReadMachOSlice(b, U32BigEndian(b, 8 + 20 * i + 8), &arch, &dylib)) {
        f.error = "a universal file's slice is not a 64-bit Mach-O";
        f.sharedObject = false;
        return f;
      }
      f.slices += (f.slices.empty() ? "" : " ") + arch;
      f.sharedObject = f.sharedObject && dylib;
    }
    return f;
  }
  if (b.size() >= 4 && (U32(b, 0) == 0xFEEDFACF || U32(b, 0) == 0xFEEDFACE)) {
    f.kind = BinaryFormat::MachO;
    f.bits = U32(b, 0) == 0xFEEDFACF ? 64 : 32;
    ReadMachOSlice(b, 0, &f.slices, &f.sharedObject);
    return f;
  }
  f.error = "not a library";
  return f;
}

std::string Describe(const BinaryFormat &f) {
  auto machine = [&]() -> std::string {
    // ELF and PE numbers share one switch because the values listed do not collide: x86-64 is 62
    // in ELF and 0x8664 in PE.
    switch (f.machine) {
      case 3: return "i386";
      case 40: return f.armHardFloat ? "ARM hard-float" : "ARM soft-float";
      case 62: return "x86-64";
      case 183: return "aarch64";
      case 0x14C: return "i386";
      case 0x8664: return "x86-64";
      case 0xAA64: return "arm64";
      default: return "machine " + std::to_string(f.machine);
    }
  };
  switch (f.kind) {
    case BinaryFormat::Elf:
      return "ELF " + std::to_string(f.bits) + "-bit " + machine() +
             (f.sharedObject ? " shared object" : " (not a shared object)");
    case BinaryFormat::Pe:
      return std::string(f.bits == 64 ? "PE32+ " : "PE32 ") + machine() +
             (f.sharedObject ? " DLL" : " (not a DLL)");
    case BinaryFormat::MachO:
      return "Mach-O " + (f.slices.empty() ? std::to_string(f.bits) + "-bit" : f.slices) +
             (f.sharedObject ? " dynamic library" : " (not a dynamic library)");
    case BinaryFormat::Unknown:
      break;
  }
  // Only an Unknown kind gets here. An error set on a recognized ELF file is not in the text, so
  // callers must check it separately.
  return f.error;
}

}  // namespace vhtest
