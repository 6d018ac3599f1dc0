// What a library file is, read from its own headers: ELF (class, machine,
// ARM float ABI), PE (machine, optional-header magic, DLL flag) or Mach-O
// (the slices of a universal file, or the one of a thin file).
#pragma once

#include <cstdint>
#include <string>

namespace vhtest {

struct BinaryFormat {
  enum Kind { Unknown, Elf, Pe, MachO } kind = Unknown;
  int bits = 0;              // 32 or 64
  uint16_t machine = 0;      // ELF e_machine or PE Machine
  bool armHardFloat = false; // ELF ARM: EF_ARM_ABI_FLOAT_HARD
  bool sharedObject = false; // ELF ET_DYN, a PE DLL, or every Mach-O slice MH_DYLIB
  std::string slices;        // Mach-O: "x86_64", "arm64", "x86_64 arm64", ...
  std::string error;
};

BinaryFormat ReadBinaryFormat(const std::string &path);

// "ELF 32-bit ARM hard-float shared object", "PE32+ x86-64 DLL", ...
std::string Describe(const BinaryFormat &format);

}  // namespace vhtest
