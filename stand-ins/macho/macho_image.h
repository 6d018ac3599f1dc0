// A loader for the code of a macOS library (Mach-O), so that the macOS build
// of a plugin runs in a Linux process of the same machine: the x86_64 slice
// in an x86-64 process (System V AMD64 on both sides), the arm64 slice in an
// aarch64 one (AAPCS64, with Apple's differences bridged by the stand-ins),
// a 32-bit i386 library in an i686 one (cdecl). Every library the image
// imports is replaced by what a resolver names.
//
// It reads a thin or universal (fat) file, takes the slice of this process's
// machine, maps its segments into one reserved region, slides it (rebase
// opcodes), binds its imports, weak binds and lazy symbols (all at load: no
// stub binder ever runs), gives each segment its protections, runs the
// initialisers, and finds exported symbols through the export trie. A 64-bit
// process reads 64-bit images (mach_header_64, LC_SEGMENT_64, 8-byte
// pointers), a 32-bit one 32-bit images (mach_header, LC_SEGMENT, 4-byte
// pointers). Only images linked with LC_DYLD_INFO (opcode streams) and a
// two-level namespace load; chained fixups do not.
//
// Every offset and size is checked against the file before it is used: a
// file that is not Mach-O, is cut short or contradicts itself gives an error
// text, never a read outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace macho {

// Answers one import: the address of `symbol` (as the image names it, with
// its leading underscore) in the library whose install name is `library`,
// or null when there is nothing to bind it to. A null answer fails the load,
// for weak imports too, so no import is ever silently null.
using Resolver = std::function<void *(const std::string &library, const std::string &symbol)>;

class Image {
 public:
  // Loads the file's image for this machine; `name` is used in error texts.
  static std::unique_ptr<Image> Load(const std::string &path, const Resolver &resolver,
                                     std::string *error);
  static std::unique_ptr<Image> Load(const std::vector<uint8_t> &file, const std::string &name,
                                     const Resolver &resolver, std::string *error);
  ~Image();  // unmaps the image (no terminators run), unless it was kept loaded
  Image(const Image &) = delete;
  Image &operator=(const Image &) = delete;

  // The address of an exported symbol (`_REALPluginMain` for the C function
  // REALPluginMain), or null when the export trie has no such name.
  void *Export(const std::string &symbol) const;

  // The address the image's header is mapped at.
  const void *Base() const { return header_; }

 private:
  Image() = default;
  struct Loader;

  uint8_t *region_ = nullptr;  // the whole vm range of the image
  size_t regionSize_ = 0;
  const uint8_t *header_ = nullptr;
  std::vector<uint8_t> exportTrie_;
};

// What dyld answers about the images mapped now, for the stand-ins of
// dladdr and dlopen(RTLD_NOLOAD | RTLD_NODELETE). An image is known from the
// moment it is mapped (its initialisers may ask) until it is unmapped.

// The name the image containing `address` was loaded under, and its header;
// false when no image contains it. The name stays valid while the image is
// mapped.
bool FindLoaded(const void *address, const char **name, const void **header);
// The image last loaded under `name` stays mapped after its Image is
// destroyed, for the rest of the process (macOS's RTLD_NODELETE). Its header,
// or null when no image of that name is mapped.
const void *KeepLoaded(const std::string &name);

}  // namespace macho
