#include "binary_format.h"

#include <fstream>
#include <vector>

namespace vhtest {
namespace {

uint16_t U16(const std::vector<unsigned char> &b, size_t at) {
  return at + 2 <= b.size() ? static_cast<uint16_t>(b[at] | b[at + 1] << 8) : 0;
}
uint32_t U32(const std::vector<unsigned char> &b, size_t at) {
  return at + 4 <= b.size() ? static_cast<uint32_t>(U16(b, at) | uint32_t{U16(b, at + 2)} << 16) : 0;
}

}  // namespace

BinaryFormat ReadBinaryFormat(const std::string &path) {
  BinaryFormat f;
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b(4096);
  in.read(reinterpret_cast<char *>(b.data()), static_cast<std::streamsize>(b.size()));
  b.resize(static_cast<size_t>(in.gcount()));
  if (b.size() >= 20 && b[0] == 0x7F && b[1] == 'E' && b[2] == 'L' && b[3] == 'F') {
    f.kind = BinaryFormat::Elf;
    f.bits = b[4] == 2 ? 64 : 32;
    if (b[5] != 1) f.error = "not little-endian";
    f.sharedObject = U16(b, 16) == 3;  // ET_DYN
    f.machine = U16(b, 18);
    uint32_t flags = U32(b, f.bits == 64 ? 48 : 36);
    f.armHardFloat = f.machine == 40 && (flags & 0x400) != 0;
    return f;
  }
  if (b.size() >= 64 && b[0] == 'M' && b[1] == 'Z') {
    uint32_t pe = U32(b, 0x3C);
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
  if (b.size() >= 4) {
    uint32_t magic = U32(b, 0);
    if (magic == 0xFEEDFACF || magic == 0xFEEDFACE || magic == 0xBEBAFECA) {
      f.kind = BinaryFormat::MachO;
      return f;
    }
  }
  f.error = "not a library";
  return f;
}

std::string Describe(const BinaryFormat &f) {
  auto machine = [&]() -> std::string {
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
      return "Mach-O";
    case BinaryFormat::Unknown:
      break;
  }
  return f.error;
}

}  // namespace vhtest
