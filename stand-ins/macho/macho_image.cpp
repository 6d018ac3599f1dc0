/*
 * Loads a Mach-O library or bundle from bytes into this process and makes it callable. Image::Load
 * drives a Loader through fixed steps: choose the host's slice, read the load commands, copy the
 * segments into one region, rebase, bind, set page protections, run initialisers. Each step relies
 * on the checks and fields of the ones before it, and the first failure ends the load with a
 * message. Image::Export walks a copy of the export trie, during binding as well as for later
 * callers. A process-wide list of mapped regions, guarded by one lock, tells which image holds an
 * address and can keep an image mapped after its Image object is destroyed.
 */
#include "macho_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>

namespace macho {

namespace {

// The images mapped now, by region; one kept loaded stays here after its
// Image is gone.
struct Mapped {
  // The name given to Load, which is the path when the image came from a file. FindLoaded hands
  // out a pointer into this string, valid only while the entry stays listed.
  std::string name;
  const uint8_t *start;
  size_t size;
  const void *header;
  // Set by KeepLoaded and not cleared again; ~Image then leaves both the mapping and this entry in
  // place.
  bool kept;
};
// Guards gMapped. It is not held while initialisers run, so one that asks about its own address
// through FindLoaded does not deadlock.
std::mutex gMappedLock;
// A list, because its elements do not move when others are added or erased, and name pointers
// already handed out must stay valid.
std::list<Mapped> gMapped;

}  // namespace

// Finds the image whose region holds the address, gaps between its segments included. The end is
// exclusive: a region at 0x1000 of size 0x2000 answers for 0x2FFF but not for 0x3000. When nothing
// matches, the two outputs are left as they were.
bool FindLoaded(const void *address, const char **name, const void **header) {
  const std::lock_guard<std::mutex> hold(gMappedLock);
  const auto *at = static_cast<const uint8_t *>(address);
  for (const Mapped &m : gMapped) {
    if (at >= m.start && at < m.start + m.size) {
      *name = m.name.c_str();
      *header = m.header;
      return true;
    }
  }
  return false;
}

const void *KeepLoaded(const std::string &name) {
  const std::lock_guard<std::mutex> hold(gMappedLock);
  // The same name can be loaded more than once; walking from the back picks the image mapped last.
  for (auto m = gMapped.rbegin(); m != gMapped.rend(); ++m) {
    if (m->name == name) {
      m->kept = true;
      return m->header;
    }
  }
  return nullptr;
}
namespace {

// --- The file format's numbers (Mach-O, <mach-o/loader.h> and <mach-o/fat.h>) --

constexpr uint32_t kFatMagic = 0xCAFEBABE;    // big-endian, 32-bit slice entries
constexpr uint32_t kFatMagic64 = 0xCAFEBABF;  // big-endian, 64-bit slice entries
constexpr uint32_t kMagic64 = 0xFEEDFACF;
constexpr uint32_t kMagic32 = 0xFEEDFACE;
// The magics as a little-endian machine reads them from a big-endian file: the bytes FE ED FA CF
// come out as 0xCFFAEDFE.
constexpr uint32_t kCigam64 = 0xCFFAEDFE;
constexpr uint32_t kCigam32 = 0xCEFAEDFE;

constexpr uint32_t kCpuX86_64 = 0x01000007;
constexpr uint32_t kCpuArm64 = 0x0100000C;
constexpr uint32_t kCpuI386 = 7;

// The slice this process can run: its own machine's.
#if defined(__x86_64__)
constexpr uint32_t kHostCpu = kCpuX86_64;
#elif defined(__aarch64__)
constexpr uint32_t kHostCpu = kCpuArm64;
#elif defined(__i386__)
constexpr uint32_t kHostCpu = kCpuI386;
#else
#error "no Mach-O slice runs on this machine"
#endif
constexpr bool kHost64 = sizeof(void *) == 8;

constexpr uint32_t kFileDylib = 6;
constexpr uint32_t kFileBundle = 8;
constexpr uint32_t kFlagTwoLevel = 0x80;

// This bit marks a command the loader must understand. ReadLoadCommands refuses an unknown command
// that has it and skips one that does not.
constexpr uint32_t kLcReqDyld = 0x80000000;
constexpr uint32_t kLcSegment = 0x01;
constexpr uint32_t kLcSegment64 = 0x19;
constexpr uint32_t kLcLoadDylib = 0x0C;
constexpr uint32_t kLcLoadWeakDylib = 0x18 | kLcReqDyld;
constexpr uint32_t kLcReexportDylib = 0x1F | kLcReqDyld;
constexpr uint32_t kLcLazyLoadDylib = 0x20;
constexpr uint32_t kLcLoadUpwardDylib = 0x23 | kLcReqDyld;
constexpr uint32_t kLcDyldInfo = 0x22;
constexpr uint32_t kLcDyldInfoOnly = 0x22 | kLcReqDyld;
constexpr uint32_t kLcRpath = 0x1C | kLcReqDyld;
constexpr uint32_t kLcDyldExportsTrie = 0x33 | kLcReqDyld;
constexpr uint32_t kLcDyldChainedFixups = 0x34 | kLcReqDyld;

// mach_header_64, segment_command_64 and section_64; mach_header,
// segment_command and section for a 32-bit image.
constexpr size_t kHeaderSize = kHost64 ? 32 : 28;
constexpr uint32_t kHostSegmentCommand = kHost64 ? kLcSegment64 : kLcSegment;
constexpr size_t kSegmentSize = kHost64 ? 72 : 56;
constexpr size_t kSectionSize = kHost64 ? 80 : 68;
// Pointers in the image (rebased and bound places, initialiser tables).
constexpr uint64_t kPointer = sizeof(void *);
constexpr size_t kDylibCmdSize = 24;    // dylib_command
constexpr size_t kDyldInfoSize = 48;    // dyld_info_command
constexpr size_t kLinkeditCmdSize = 16; // linkedit_data_command

constexpr uint32_t kSectionTypeMask = 0xFF;
constexpr uint32_t kModInitFuncPointers = 0x09;
constexpr uint32_t kThreadLocalFirst = 0x11;  // S_THREAD_LOCAL_REGULAR ...
constexpr uint32_t kThreadLocalLast = 0x15;   // ... S_THREAD_LOCAL_INIT_FUNCTION_POINTERS
// Entries of this section type are 32-bit offsets from the Mach-O header rather than pointers, so
// they need no rebasing.
constexpr uint32_t kInitFuncOffsets = 0x16;

constexpr uint32_t kProtRead = 1, kProtWrite = 2, kProtExecute = 4;

// Rebase and bind opcodes: the high nibble is the opcode, the low one an immediate.
constexpr uint8_t kOpcodeMask = 0xF0, kImmediateMask = 0x0F;

constexpr uint8_t kRebaseDone = 0x00;
constexpr uint8_t kRebaseSetType = 0x10;
constexpr uint8_t kRebaseSetSegmentOffset = 0x20;
constexpr uint8_t kRebaseAddAddrUleb = 0x30;
constexpr uint8_t kRebaseAddAddrImmScaled = 0x40;
constexpr uint8_t kRebaseImmTimes = 0x50;
constexpr uint8_t kRebaseUlebTimes = 0x60;
constexpr uint8_t kRebaseAddAddrUlebAfter = 0x70;
constexpr uint8_t kRebaseUlebTimesSkipping = 0x80;
constexpr uint8_t kRebaseTypePointer = 1;

constexpr uint8_t kBindDone = 0x00;
constexpr uint8_t kBindOrdinalImm = 0x10;
constexpr uint8_t kBindOrdinalUleb = 0x20;
constexpr uint8_t kBindSpecialImm = 0x30;
constexpr uint8_t kBindSymbol = 0x40;
constexpr uint8_t kBindSetType = 0x50;
constexpr uint8_t kBindAddend = 0x60;
constexpr uint8_t kBindSetSegmentOffset = 0x70;
constexpr uint8_t kBindAddAddrUleb = 0x80;
constexpr uint8_t kBindDo = 0x90;
constexpr uint8_t kBindDoAddAddrUleb = 0xA0;
constexpr uint8_t kBindDoAddAddrImmScaled = 0xB0;
constexpr uint8_t kBindDoUlebTimesSkipping = 0xC0;
constexpr uint8_t kBindThreaded = 0xD0;
constexpr uint8_t kBindTypePointer = 1;
constexpr uint8_t kBindFlagWeakImport = 0x1;

// Ordinals from 1 up name a library by its place among the load commands; zero and the negative
// values below select another kind of lookup.
constexpr int64_t kOrdinalSelf = 0;
constexpr int64_t kOrdinalMainProgram = -1;
constexpr int64_t kOrdinalFlatLookup = -2;
constexpr int64_t kOrdinalWeakLookup = -3;

constexpr uint64_t kExportKindMask = 0x03;
constexpr uint64_t kExportKindRegular = 0x00;
constexpr uint64_t kExportKindAbsolute = 0x02;
constexpr uint64_t kExportReexport = 0x08;
constexpr uint64_t kExportStubAndResolver = 0x10;

// No plugin comes near this; a larger range is taken for a damaged file.
constexpr uint64_t kMaxImageSpan = uint64_t{1} << 30;

// --- Reading ------------------------------------------------------------------

// A byte range of the file; every read is checked against it.
struct Bytes {
  // Not owned: the bytes belong to Load's caller and must outlive the Loader. A null pointer means
  // that there is no range, which PickSlice uses to see that no slice was found.
  const uint8_t *data = nullptr;
  size_t size = 0;

  bool Has(uint64_t offset, uint64_t count) const {
    // Subtracting instead of adding keeps a huge offset or count from wrapping past the check.
    // With size 100 and offset 96, a count of 8 fails because only 4 bytes are left; a count of 0
    // at offset 100 passes.
    return offset <= size && count <= size - offset;
  }
  bool U32(uint64_t offset, uint32_t *out) const {
    if (!Has(offset, 4)) return false;
    // Copied with memcpy because a file offset need not be aligned. On failure *out keeps its old
    // value, so callers that ignore the result must have checked the range beforehand.
    std::memcpy(out, data + offset, 4);
    return true;
  }
  bool U64(uint64_t offset, uint64_t *out) const {
    if (!Has(offset, 8)) return false;
    std::memcpy(out, data + offset, 8);
    return true;
  }
  // An address or size of the image's word size.
  bool Word(uint64_t offset, uint64_t *out) const {
    if (kHost64) return U64(offset, out);
    // A 32-bit field is widened with zeros, so the callers compute in 64 bits on either word size.
    uint32_t word = 0;
    if (!U32(offset, &word)) return false;
    *out = word;
    return true;
  }
  bool U32BigEndian(uint64_t offset, uint32_t *out) const {
    if (!Has(offset, 4)) return false;
    const uint8_t *p = data + offset;
    *out = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    return true;
  }
  bool U64BigEndian(uint64_t offset, uint64_t *out) const {
    uint32_t high = 0, low = 0;
    if (!U32BigEndian(offset, &high) || !U32BigEndian(offset + 4, &low)) return false;
    *out = uint64_t{high} << 32 | low;
    return true;
  }
  // A fixed-size name field (segment and section names need no terminator).
  std::string Name(uint64_t offset, size_t width) const {
    if (!Has(offset, width)) return {};
    const char *p = reinterpret_cast<const char *>(data + offset);
    // A name that fills the whole field has no terminator, hence strnlen: 16 used bytes give 16
    // characters, while "__DATA" padded with zeros gives 6.
    return std::string(p, strnlen(p, width));
  }
  Bytes Slice(uint64_t offset, uint64_t count) const {
    return Has(offset, count) ? Bytes{data + offset, static_cast<size_t>(count)} : Bytes{};
  }
};

// A cursor over an opcode stream or the export trie.
struct Stream {
  const uint8_t *p;
  const uint8_t *end;

  bool AtEnd() const { return p >= end; }
  bool Byte(uint8_t *out) {
    if (p >= end) return false;
    *out = *p++;
    return true;
  }
  // Reads an unsigned LEB128 number: seven bits a byte, lowest group first, with the top bit set
  // on all but the last byte. The bytes 80 02 give 0 + (2 << 7) = 256.
  bool Uleb(uint64_t *out) {
    uint64_t value = 0;
    unsigned shift = 0;
    for (;;) {
      if (p >= end) return false;
      uint8_t byte = *p++;
      uint64_t bits = byte & 0x7F;
      // Catches bits that would be shifted out. At shift 63 only the lowest bit still fits, so a
      // group above 1 is refused; zero groups past bit 63 are accepted as padding. Testing shift >
      // 0 first avoids a shift by 64, which C++ leaves undefined.
      if (shift >= 64 || (shift > 0 && bits >> (64 - shift) != 0)) {
        if (bits != 0) return false;  // does not fit 64 bits
      } else {
        value |= bits << shift;
      }
      shift += 7;
      if (!(byte & 0x80)) break;
    }
    *out = value;
    return true;
  }
  bool Sleb(int64_t *out) {
    uint64_t value = 0;
    unsigned shift = 0;
    uint8_t byte = 0;
    do {
      if (p >= end) return false;
      byte = *p++;
      if (shift < 64) value |= uint64_t{byte & 0x7Fu} << shift;
      shift += 7;
    } while (byte & 0x80);
    // Bit 0x40 of the last byte is the sign, copied into all higher bits. The single byte 78 gives
    // 120 with shift 7, and filling from bit 7 upwards makes it -8.
    if (shift < 64 && (byte & 0x40)) value |= ~uint64_t{0} << shift;
    *out = static_cast<int64_t>(value);
    return true;
  }
  bool CString(std::string *out) {
    const void *zero = std::memchr(p, 0, static_cast<size_t>(end - p));
    // Without a terminator before the stream's end the read fails and the cursor stays where it
    // was.
    if (!zero) return false;
    const uint8_t *stop = static_cast<const uint8_t *>(zero);
    out->assign(reinterpret_cast<const char *>(p), static_cast<size_t>(stop - p));
    p = stop + 1;
    return true;
  }
};

std::string Hex(uint64_t value) {
  // Room for "0x", 16 digits and the terminator, 19 characters at most.
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIx64, value);
  return text;
}

std::string CpuName(uint32_t cpu) {
  switch (cpu) {
    case kCpuX86_64: return "x86_64";
    case kCpuArm64: return "arm64";
    case 0x0200000C: return "arm64_32";
    case kCpuI386: return "i386";
    case 12: return "arm";
    case 18: return "ppc";
    case 0x01000012: return "ppc64";
    default: return "cpu type " + Hex(cpu);
  }
}

// Returns false when the sum wraps. The wrapped value is stored even then, so a caller must stop
// on false and not use it.
bool Add(uint64_t a, uint64_t b, uint64_t *sum) { return !__builtin_add_overflow(a, b, sum); }

// Asked at run time because arm64 Linux kernels are built with different page sizes.
uint64_t PageSize() { return static_cast<uint64_t>(sysconf(_SC_PAGESIZE)); }

}  // namespace

// --- Loading ------------------------------------------------------------------

struct Image::Loader {
  struct Segment {
    std::string name;
    // Addresses are those the image was linked at, and fileoff counts from the start of the slice.
    // Where vmsize exceeds filesize, the remaining bytes are zero in memory.
    uint64_t vmaddr = 0, vmsize = 0, fileoff = 0, filesize = 0;
    uint32_t initprot = 0;
  };
  struct Section {
    std::string name;  // "__DATA,__mod_init_func"
    uint64_t addr = 0, size = 0;
    uint32_t type = 0;
  };
  struct Range {
    // The offset counts from the start of the slice. A range left at zero reads as an empty
    // stream, so a missing table needs no special case.
    uint32_t offset = 0, size = 0;
  };

  // This and the next two members refer to Load's arguments and image, so a Loader must not
  // outlive that call.
  const std::string &name;
  const Resolver &resolver;
  Image &image;
  std::string error;

  // The slice for kHostCpu, or the whole file when it is not universal. File offsets in the load
  // commands count from its start.
  Bytes file;  // the x86_64 slice
  // Kept in load command order, empty segments included, because the rebase and bind opcodes name
  // a segment by its number in that order. Sorting or filtering this vector would send fixups to
  // the wrong segment.
  std::vector<Segment> segments;
  std::vector<Section> sections;
  std::vector<std::string> libraries;  // install names, by ordinal - 1
  bool hasDyldInfo = false;
  // The export trie can come from LC_DYLD_INFO or from its own command; if both are present, the
  // later one in the file is used.
  Range rebase, bind, weakBind, lazyBind, exports;
  // This address corresponds to region_, so a linked address v is found at region_ + (v - low).
  uint64_t low = 0;  // the lowest vmaddr
  uint64_t headerVmaddr = 0;

  Loader(const std::string &n, const Resolver &r, Image &i) : name(n), resolver(r), image(i) {}

  // Always returns false, so that a failing step can record its reason and leave in one statement.
  bool Fail(const std::string &why) {
    error = name + ": " + why;
    return false;
  }

  bool PickSlice(const Bytes &whole);
  bool ReadLoadCommands();
  bool ReadSegment(const Bytes &cmd);
  bool ReadDylib(const Bytes &cmd);
  bool ReadRange(const Bytes &cmd, uint64_t at, const char *what, Range *range);
  bool Map();
  uint8_t *Address(uint64_t segment, uint64_t offset, uint64_t width);
  bool Rebase();
  // Weak binds look only in the image itself, and the lazy stream is read on past its "done"
  // opcodes; otherwise the kinds share the same code.
  enum class BindKind { Regular, Lazy, Weak };
  bool Bind(const Range &range, BindKind kind);
  bool BindOne(BindKind kind, int64_t ordinal, const std::string &symbol, uint8_t flags,
               uint8_t type, int64_t addend, uint64_t segment, uint64_t offset);
  bool Protect();
  bool InExecutableSegment(uint64_t address) const;
  bool RunInitialisers();
};

// Sets `file`, then checks the chosen slice's own header as well, since the universal table and
// the slice it points to could disagree about the machine.
bool Image::Loader::PickSlice(const Bytes &whole) {
  uint32_t magic = 0;
  // Read big-endian because the universal header is stored that way whatever machines its slices
  // are for.
  if (!whole.U32BigEndian(0, &magic)) return Fail("not a Mach-O file (too short)");
  if (magic == kFatMagic || magic == kFatMagic64) {
    const bool wide = magic == kFatMagic64;
    const uint64_t entrySize = wide ? 32 : 20;
    uint32_t count = 0;
    // The product is computed in 64 bits, where a 32-bit count times 32 cannot overflow. Once this
    // holds, the reads inside the table cannot fail, so their results are not tested below.
    if (!whole.U32BigEndian(4, &count) || !whole.Has(8, count * entrySize)) {
      return Fail("universal header cut short");
    }
    std::string found;
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t at = 8 + i * entrySize;
      uint32_t cpu = 0;
      whole.U32BigEndian(at, &cpu);
      if (cpu != kHostCpu) {
        // Collected only for the error message, to name the machines the file does offer.
        found += (found.empty() ? "" : ", ") + CpuName(cpu);
        continue;
      }
      uint64_t offset = 0, size = 0;
      if (wide) {
        whole.U64BigEndian(at + 8, &offset);
        whole.U64BigEndian(at + 16, &size);
      } else {
        uint32_t offset32 = 0, size32 = 0;
        whole.U32BigEndian(at + 8, &offset32);
        whole.U32BigEndian(at + 12, &size32);
        offset = offset32, size = size32;
      }
      if (!whole.Has(offset, size)) {
        return Fail("the " + CpuName(kHostCpu) + " slice lies beyond the end of the file");
      }
      file = whole.Slice(offset, size);
      // The first slice with the host's CPU type is taken; the subtype is not looked at.
      break;
    }
    if (!file.data) {
      return Fail("universal file without an " + CpuName(kHostCpu) + " slice (it has " +
                  (found.empty() ? std::string("none") : found) + ")");
    }
  } else {
    file = whole;
  }

  uint32_t own = 0, cpu = 0;
  const std::string host = CpuName(kHostCpu);
  if (!file.U32(0, &own)) return Fail("not a Mach-O file (too short)");
  // These cases come before the general mismatch so that a real Mach-O file of the wrong kind gets
  // a more telling message.
  if (own == kCigam32 || own == kCigam64) return Fail("a big-endian Mach-O file, not " + host);
  if (own == kMagic32 && kHost64) return Fail("a 32-bit Mach-O file, not " + host);
  if (own == kMagic64 && !kHost64) return Fail("a 64-bit Mach-O file, not " + host);
  if (own != (kHost64 ? kMagic64 : kMagic32)) return Fail("not a Mach-O file");
  if (!file.Has(0, kHeaderSize)) return Fail("Mach-O header cut short");
  file.U32(4, &cpu);
  if (cpu != kHostCpu) return Fail("a Mach-O file for " + CpuName(cpu) + ", not " + host);
  return true;
}

bool Image::Loader::ReadLoadCommands() {
  uint32_t fileType = 0, count = 0, commandBytes = 0, flags = 0;
  // PickSlice has checked that the whole header is there, so these reads cannot fail.
  file.U32(12, &fileType);
  file.U32(16, &count);
  file.U32(20, &commandBytes);
  file.U32(24, &flags);
  if (fileType != kFileDylib && fileType != kFileBundle) {
    return Fail("not a library or bundle (file type " + std::to_string(fileType) + ")");
  }
  // Binding finds a symbol through the library ordinal recorded with it, which is what a two-level
  // namespace provides.
  if (!(flags & kFlagTwoLevel)) return Fail("not linked for a two-level namespace");
  if (!file.Has(kHeaderSize, commandBytes)) return Fail("load commands cut short");
  const Bytes commands = file.Slice(kHeaderSize, commandBytes);

  uint64_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t cmd = 0, size = 0;
    // A command holds at least its own two 32-bit fields. A size of 0 would also leave `at`
    // standing, and the same command would be read again for every remaining count.
    if (!commands.U32(at, &cmd) || !commands.U32(at + 4, &size) || size < 8 || size % kPointer != 0 ||
        !commands.Has(at, size)) {
      return Fail("load command " + std::to_string(i) + " runs past the load commands");
    }
    const Bytes command = commands.Slice(at, size);
    at += size;
    switch (cmd) {
      case kLcSegment:
      case kLcSegment64:
        // ReadSegment uses the field offsets of the host's word size only, so the other form must
        // not reach it.
        if (cmd != kHostSegmentCommand) return Fail("a segment command of the other word size");
        if (!ReadSegment(command)) return false;
        break;
      case kLcLoadDylib:
      case kLcLoadWeakDylib:
      case kLcReexportDylib:
      case kLcLazyLoadDylib:
      case kLcLoadUpwardDylib:
        if (!ReadDylib(command)) return false;
        break;
      case kLcDyldInfo:
      case kLcDyldInfoOnly:
        if (command.size < kDyldInfoSize) return Fail("LC_DYLD_INFO cut short");
        hasDyldInfo = true;
        // Five pairs of 32-bit offset and size follow the 8-byte command header: 8 + 5 * 8 = 48,
        // the size just checked.
        if (!ReadRange(command, 8, "rebase info", &rebase) ||
            !ReadRange(command, 16, "bind info", &bind) ||
            !ReadRange(command, 24, "weak bind info", &weakBind) ||
            !ReadRange(command, 32, "lazy bind info", &lazyBind) ||
            !ReadRange(command, 40, "export trie", &exports)) {
          return false;
        }
        break;
      case kLcDyldExportsTrie:
        if (command.size < kLinkeditCmdSize) return Fail("LC_DYLD_EXPORTS_TRIE cut short");
        if (!ReadRange(command, 8, "export trie", &exports)) return false;
        break;
      case kLcDyldChainedFixups:
        return Fail("linked with chained fixups, which this loader does not apply");
      // Needs a case of its own because it carries the "required" bit and would be refused below.
      // Libraries are answered by the resolver, so search paths play no part.
      case kLcRpath:
        break;
      default:
        // A command dyld must understand, and this loader does not.
        if (cmd & kLcReqDyld) return Fail("unknown required load command " + Hex(cmd));
        break;
    }
  }
  if (segments.empty()) return Fail("no segments");
  if (!hasDyldInfo) return Fail("no LC_DYLD_INFO (rebase and bind opcodes)");
  return true;
}

bool Image::Loader::ReadRange(const Bytes &cmd, uint64_t at, const char *what, Range *range) {
  // Callers have checked the command's size, so both reads succeed. An absent table, with offset 0
  // and size 0, passes the range check.
  cmd.U32(at, &range->offset);
  cmd.U32(at + 4, &range->size);
  if (!file.Has(range->offset, range->size)) return Fail(std::string(what) + " lies beyond the end of the file");
  return true;
}

// Reads one segment command and the section records behind it. Its checks are what allow Map to
// copy and RunInitialisers to read without testing the ranges again.
bool Image::Loader::ReadSegment(const Bytes &cmd) {
  if (cmd.size < kSegmentSize) return Fail("segment command cut short");
  Segment segment;
  segment.name = cmd.Name(8, 16);
  uint32_t sectionCount = 0;
  if (kHost64) {
    cmd.U64(24, &segment.vmaddr);
    cmd.U64(32, &segment.vmsize);
    cmd.U64(40, &segment.fileoff);
    cmd.U64(48, &segment.filesize);
    // The maximum protection stands just before this field and is not read; Protect applies the
    // initial one.
    cmd.U32(60, &segment.initprot);
    cmd.U32(64, &sectionCount);
  } else {
    cmd.Word(24, &segment.vmaddr);
    cmd.Word(28, &segment.vmsize);
    cmd.Word(32, &segment.fileoff);
    cmd.Word(36, &segment.filesize);
    cmd.U32(44, &segment.initprot);
    cmd.U32(48, &sectionCount);
  }
  uint64_t vmend = 0;
  // Later steps add vmaddr and vmsize without a check and depend on this one.
  if (!Add(segment.vmaddr, segment.vmsize, &vmend)) return Fail("segment " + segment.name + " wraps around");
  if (!file.Has(segment.fileoff, segment.filesize)) {
    return Fail("segment " + segment.name + " lies beyond the end of the file");
  }
  // Map copies filesize bytes to the segment's place, so a larger count would run into the next
  // segment or past the region.
  if (segment.filesize > segment.vmsize) {
    return Fail("segment " + segment.name + " has more file bytes than memory");
  }
  if (!cmd.Has(kSegmentSize, uint64_t{sectionCount} * kSectionSize)) {
    return Fail("sections of " + segment.name + " run past their command");
  }
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const uint64_t at = kSegmentSize + uint64_t{i} * kSectionSize;
    Section section;
    section.name = segment.name + "," + cmd.Name(at, 16);
    uint32_t flags = 0;
    // Two 16-byte names come first, then address and size, each one word wide: the size is at 40
    // on a 64-bit host and at 36 on a 32-bit one.
    cmd.Word(at + 32, &section.addr);
    cmd.Word(at + 32 + kPointer, &section.size);
    cmd.U32(at + (kHost64 ? 64 : 56), &flags);
    section.type = flags & kSectionTypeMask;
    uint64_t end = 0;
    // Containment in the segment means containment in the mapped region, which RunInitialisers
    // needs when it reads entries from a section.
    if (!Add(section.addr, section.size, &end) || section.addr < segment.vmaddr || end > vmend) {
      return Fail("section " + section.name + " lies outside its segment");
    }
    if (section.type >= kThreadLocalFirst && section.type <= kThreadLocalLast) {
      return Fail("thread-local variables (" + section.name + ") are not supported");
    }
    sections.push_back(section);
  }
  segments.push_back(segment);
  return true;
}

bool Image::Loader::ReadDylib(const Bytes &cmd) {
  uint32_t nameOffset = 0;
  if (cmd.size < kDylibCmdSize || !cmd.U32(8, &nameOffset) || nameOffset < kDylibCmdSize ||
      nameOffset >= cmd.size) {
    return Fail("library command cut short");
  }
  const char *start = reinterpret_cast<const char *>(cmd.data + nameOffset);
  const size_t room = cmd.size - nameOffset;
  const size_t length = strnlen(start, room);
  // strnlen returns the full room only when it met no zero byte, so the name would run past its
  // command.
  if (length == room) return Fail("library name without its end");
  // Weak, re-exported, lazy and upward libraries all take a place here, because bind ordinals
  // count them all in load command order.
  libraries.emplace_back(start, length);
  return true;
}

// Puts all segments into one region, keeping the distances they were linked with, since code
// reaches its data by relative addresses. The region stays writable until Protect, so that fixups
// can be applied.
bool Image::Loader::Map() {
  const uint64_t page = PageSize();
  std::vector<const Segment *> mapped;
  for (const Segment &s : segments) {
    if (s.vmsize == 0) continue;
    // Protections are set by whole pages of this machine, so two segments must not share one.
    if (s.vmaddr % page != 0) return Fail("segment " + s.name + " does not start on a page");
    mapped.push_back(&s);
  }
  if (mapped.empty()) return Fail("no segment occupies memory");
  std::sort(mapped.begin(), mapped.end(),
            [](const Segment *a, const Segment *b) { return a->vmaddr < b->vmaddr; });
  for (size_t i = 1; i < mapped.size(); ++i) {
    // Touching segments are allowed: one ending at 0x4000 may be followed by one starting there.
    if (mapped[i]->vmaddr < mapped[i - 1]->vmaddr + mapped[i - 1]->vmsize) {
      return Fail("segments " + mapped[i - 1]->name + " and " + mapped[i]->name + " overlap");
    }
  }
  low = mapped.front()->vmaddr;
  // With the segments sorted and free of overlap, the last one also ends highest.
  const uint64_t high = mapped.back()->vmaddr + mapped.back()->vmsize;
  if (high - low > kMaxImageSpan) return Fail("address range too large");
  // Within kMaxImageSpan, so a size_t on every machine.
  const size_t span = static_cast<size_t>((high - low + page - 1) / page * page);

  const Segment *headerSegment = nullptr;
  for (const Segment *s : mapped) {
    // The Mach-O header lies at file offset 0. A segment without file bytes may also give offset
    // 0, so filesize must be above zero too.
    if (s->fileoff == 0 && s->filesize > 0) headerSegment = s;
  }
  if (!headerSegment) return Fail("no segment maps the Mach-O header");
  headerVmaddr = headerSegment->vmaddr;

  // Anonymous memory starts out zeroed, which supplies the bytes between filesize and vmsize
  // without clearing them.
  void *region = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return Fail("cannot reserve " + std::to_string(span) + " bytes");
  // Stored at once so that ~Image unmaps the region if a later step fails.
  image.region_ = static_cast<uint8_t *>(region);
  image.regionSize_ = span;
  for (const Segment *s : mapped) {
    std::memcpy(image.region_ + (s->vmaddr - low), file.data + s->fileoff,
                static_cast<size_t>(s->filesize));
  }
  image.header_ = image.region_ + (headerVmaddr - low);
  const std::lock_guard<std::mutex> hold(gMappedLock);
  // Listed before the initialisers run, so that one of them can already find its own image. The
  // lock is released when Map returns.
  gMapped.push_back(Mapped{name, image.region_, image.regionSize_, image.header_, false});
  return true;
}

// Where `width` bytes at `offset` into segment number `segment` are mapped;
// null when they are not wholly inside it.
uint8_t *Image::Loader::Address(uint64_t segment, uint64_t offset, uint64_t width) {
  // Rebase and Bind start with segment UINT64_MAX, so an opcode that uses a place before naming a
  // segment ends here.
  if (segment >= segments.size()) return nullptr;
  const Segment &s = segments[static_cast<size_t>(segment)];
  // With vmsize 0x1000 and offset 0xFFC, a width of 8 is refused because only 4 bytes are left.
  if (offset > s.vmsize || width > s.vmsize - offset) return nullptr;
  return image.region_ + (s.vmaddr - low) + offset;
}

bool Image::Loader::Rebase() {
  // The distance from linked to actual addresses, added to each stored pointer. With low 0 and the
  // region at 0x7F0000000000, a stored 0x4010 becomes 0x7F0000004010. If low is above the region
  // the subtraction wraps, and the later addition wraps back.
  const uint64_t slide = reinterpret_cast<uintptr_t>(image.region_) - low;
  Stream in{file.data + rebase.offset, file.data + rebase.offset + rebase.size};
  uint64_t segment = UINT64_MAX, offset = 0;
  uint8_t type = 0;
  auto bad = [&] { return Fail("rebase info is damaged"); };
  // Rebases the pointer at the current place without moving on; the callers advance.
  auto one = [&]() {
    uint8_t *at = Address(segment, offset, kPointer);
    if (!at) return Fail("rebase outside its segment, at " + Hex(offset));
    // The type starts at 0, so the stream has to set it before its first rebase.
    if (type != kRebaseTypePointer) return Fail("rebase of type " + std::to_string(type));
    uintptr_t value = 0;
    std::memcpy(&value, at, kPointer);
    value += static_cast<uintptr_t>(slide);
    std::memcpy(at, &value, kPointer);
    return true;
  };
  auto advance = [&](uint64_t by) { return Add(offset, by, &offset) || bad(); };
  // `count` rebases `skip` bytes apart beyond the pointer; each one is checked
  // and moves on by at least a pointer, so a damaged count ends at the segment's end.
  auto times = [&](uint64_t count, uint64_t skip) {
    // On a 64-bit host a skip of 8 gives a step of 16: three rebases from offset 0x10 touch 0x10,
    // 0x20 and 0x30 and leave the offset at 0x40.
    uint64_t step = 0;
    if (!Add(skip, kPointer, &step)) return bad();
    for (uint64_t i = 0; i < count; ++i) {
      if (!one() || !advance(step)) return false;
    }
    return true;
  };
  while (!in.AtEnd()) {
    uint8_t byte = 0;
    in.Byte(&byte);
    const uint8_t immediate = byte & kImmediateMask;
    uint64_t a = 0, b = 0;
    switch (byte & kOpcodeMask) {
      case kRebaseDone:
        return true;
      case kRebaseSetType:
        type = immediate;
        break;
      case kRebaseSetSegmentOffset:
        segment = immediate;
        if (!in.Uleb(&offset)) return bad();
        break;
      case kRebaseAddAddrUleb:
        if (!in.Uleb(&a) || !advance(a)) return bad();
        break;
      // The immediate counts pointers, not bytes: opcode byte 0x43 moves on by 24 on a 64-bit
      // host.
      case kRebaseAddAddrImmScaled:
        if (!advance(uint64_t{immediate} * kPointer)) return false;
        break;
      case kRebaseImmTimes:
        if (!times(immediate, 0)) return false;
        break;
      case kRebaseUlebTimes:
        if (!in.Uleb(&a)) return bad();
        if (!times(a, 0)) return false;
        break;
      // One rebase, after which the offset moves past the pointer and a further `a` bytes.
      case kRebaseAddAddrUlebAfter:
        if (!in.Uleb(&a)) return bad();
        if (!times(1, a)) return false;
        break;
      case kRebaseUlebTimesSkipping:
        if (!in.Uleb(&a) || !in.Uleb(&b)) return bad();
        if (!times(a, b)) return false;
        break;
      default:
        return Fail("unknown rebase opcode " + Hex(byte));
    }
  }
  // A stream that ends without a "done" opcode is accepted, and so is an empty one.
  return true;
}

// Runs one bind stream as a small state machine: ordinal, symbol, type, addend and place persist
// from one opcode to the next, so the stream only restates what changes. Lazy symbols are bound
// here too, at load time rather than at their first call.
bool Image::Loader::Bind(const Range &range, BindKind kind) {
  Stream in{file.data + range.offset, file.data + range.offset + range.size};
  int64_t ordinal = 0, addend = 0;
  std::string symbol;
  // The type starts as a pointer, so a stream that never sets it can still bind.
  uint8_t flags = 0, type = kBindTypePointer;
  uint64_t segment = UINT64_MAX, offset = 0;
  auto bad = [&] { return Fail("bind info is damaged"); };
  auto advance = [&](uint64_t by) { return Add(offset, by, &offset) || bad(); };
  auto one = [&] { return BindOne(kind, ordinal, symbol, flags, type, addend, segment, offset); };
  while (!in.AtEnd()) {
    uint8_t byte = 0;
    in.Byte(&byte);
    const uint8_t immediate = byte & kImmediateMask;
    uint64_t a = 0, b = 0;
    switch (byte & kOpcodeMask) {
      case kBindDone:
        // The lazy stream ends each symbol's entry this way; the others end here.
        if (kind != BindKind::Lazy) return true;
        break;
      case kBindOrdinalImm:
        ordinal = immediate;
        break;
      case kBindOrdinalUleb:
        if (!in.Uleb(&a) || a > INT64_MAX) return bad();
        ordinal = static_cast<int64_t>(a);
        break;
      case kBindSpecialImm:
        // Sign-extends the four-bit immediate: opcode byte 0x3E has immediate 0xE, 0xF0 | 0xE is
        // 0xFE, and as a signed byte that is -2, the flat lookup.
        ordinal = immediate == 0 ? 0 : static_cast<int8_t>(kOpcodeMask | immediate);
        break;
      case kBindSymbol:
        flags = immediate;
        if (!in.CString(&symbol)) return bad();
        break;
      case kBindSetType:
        type = immediate;
        break;
      case kBindAddend:
        if (!in.Sleb(&addend)) return bad();
        break;
      case kBindSetSegmentOffset:
        segment = immediate;
        if (!in.Uleb(&offset)) return bad();
        break;
      case kBindAddAddrUleb:
        if (!in.Uleb(&a) || !advance(a)) return bad();
        break;
      case kBindDo:
        if (!one() || !advance(kPointer)) return false;
        break;
      case kBindDoAddAddrUleb:
        if (!in.Uleb(&a)) return bad();
        if (!one() || !advance(a) || !advance(kPointer)) return false;
        break;
      // Byte 0xB2 binds at the current place and then moves on by 2 * 8 + 8 = 24 bytes on a 64-bit
      // host.
      case kBindDoAddAddrImmScaled:
        if (!one() || !advance(uint64_t{immediate} * kPointer + kPointer)) return false;
        break;
      case kBindDoUlebTimesSkipping:
        if (!in.Uleb(&a) || !in.Uleb(&b)) return bad();
        // With a count of 2 and a skip of 8, starting from 0x100 on a 64-bit host, this binds
        // 0x100 and 0x110 and leaves 0x120. As each round moves on by at least a pointer, an
        // oversized count fails at the segment's end.
        for (uint64_t i = 0; i < a; ++i) {
          if (!one() || !advance(b) || !advance(kPointer)) return false;
        }
        break;
      case kBindThreaded:
        return Fail("threaded binds (chained fixups) are not supported");
      default:
        return Fail("unknown bind opcode " + Hex(byte));
    }
  }
  return true;
}

// Finds the symbol's address by the kind of bind and the ordinal, then writes it plus the addend
// over the place. The place is checked first, so a damaged stream does not get as far as the
// resolver.
bool Image::Loader::BindOne(BindKind kind, int64_t ordinal, const std::string &symbol,
                            uint8_t flags, uint8_t type, int64_t addend, uint64_t segment,
                            uint64_t offset) {
  uint8_t *at = Address(segment, offset, kPointer);
  if (!at) return Fail("bind of " + symbol + " outside its segment, at " + Hex(offset));
  if (type != kBindTypePointer) return Fail("bind of " + symbol + " of type " + std::to_string(type));

  uint64_t target = 0;
  if (kind == BindKind::Weak || ordinal == kOrdinalWeakLookup) {
    // No other image takes part, so a weak definition of the image's own wins;
    // without one, a weak bind keeps what the place already holds.
    void *own = image.Export(symbol);
    if (!own && kind == BindKind::Weak) return true;
    if (!own) return Fail(symbol + " is looked up as a weak definition, and the image has none");
    target = reinterpret_cast<uintptr_t>(own);
  } else if (ordinal == kOrdinalSelf) {
    // Export works at this point because Load copies the trie into the image before any bind.
    void *own = image.Export(symbol);
    if (!own) return Fail(symbol + " is bound to the image itself, which does not export it");
    target = reinterpret_cast<uintptr_t>(own);
  } else if (ordinal == kOrdinalMainProgram || ordinal == kOrdinalFlatLookup) {
    return Fail(symbol + " is looked up in " +
                (ordinal == kOrdinalMainProgram ? "the main program" : "a flat namespace") +
                ", which this loader does not do");
  } else if (ordinal < 0 || static_cast<uint64_t>(ordinal) > libraries.size()) {
    return Fail(symbol + " names library " + std::to_string(ordinal) + " of " +
                std::to_string(libraries.size()));
  } else {
    // Ordinal 1 is libraries[0]; zero and the negative ordinals have been dealt with above.
    const std::string &library = libraries[static_cast<size_t>(ordinal - 1)];
    // Without a resolver every import from a library fails below, but an image that has none still
    // loads.
    void *address = resolver ? resolver(library, symbol) : nullptr;
    // A weak import too: dyld would leave it null, but here that would hide
    // a missing stand-in, so every import needs its answer.
    if (!address) {
      return Fail("no stand-in for " + symbol + " from " + library +
                  (flags & kBindFlagWeakImport ? " (weak import)" : ""));
    }
    target = reinterpret_cast<uintptr_t>(address);
  }
  // Unsigned arithmetic makes a negative addend work by wrapping: target 0x1000 with addend -8
  // gives 0xFF8.
  const uintptr_t place = static_cast<uintptr_t>(target + static_cast<uint64_t>(addend));
  std::memcpy(at, &place, kPointer);
  return true;
}

// Must follow the last bind, because it takes write access from segments that do not ask for it,
// and precede the initialisers, which need execute access.
bool Image::Loader::Protect() {
  const uint64_t page = PageSize();
  // Everything is closed first, so the gaps between segments stay inaccessible.
  if (mprotect(image.region_, image.regionSize_, PROT_NONE) != 0) return Fail("mprotect failed");
  for (const Segment &s : segments) {
    if (s.vmsize == 0) continue;
    int prot = (s.initprot & kProtRead ? PROT_READ : 0) | (s.initprot & kProtWrite ? PROT_WRITE : 0) |
               (s.initprot & kProtExecute ? PROT_EXEC : 0);
    // Rounds up to whole pages: 0x1200 bytes with 0x1000-byte pages become 0x2000. This cannot
    // reach into the next segment, because Map made each one start on a page.
    const uint64_t length = (s.vmsize + page - 1) / page * page;
    if (mprotect(image.region_ + (s.vmaddr - low), static_cast<size_t>(length), prot) != 0) {
      return Fail("mprotect of " + s.name + " failed");
    }
  }
  return true;
}

// Takes an address in this process, not a linked one, and tells whether it falls in a segment
// whose initial protection allows execution.
bool Image::Loader::InExecutableSegment(uint64_t address) const {
  const uint64_t base = reinterpret_cast<uintptr_t>(image.region_);
  for (const Segment &s : segments) {
    if (!(s.initprot & kProtExecute) || s.vmsize == 0) continue;
    const uint64_t start = base + (s.vmaddr - low);
    if (address >= start && address - start < s.vmsize) return true;
  }
  return false;
}

// Collects and checks the entries of all initialiser sections before calling the first, so a bad
// entry means that none has run. Calls follow the order of the sections in the load commands, then
// the order within each section.
bool Image::Loader::RunInitialisers() {
  typedef void (*Initialiser)(int argc, const char **argv, const char **envp, const char **apple,
                              const void *programVars);
  // One null pointer serves as empty argv, envp and apple lists. It is static, so an initialiser
  // that keeps the pointer does not end up with a dead stack address.
  static const char *none[] = {nullptr};
  std::vector<Initialiser> calls;
  const uint64_t headerAddress = reinterpret_cast<uintptr_t>(image.header_);
  for (const Section &section : sections) {
    const uint8_t *start = image.region_ + (section.addr - low);
    if (section.type == kModInitFuncPointers || section.type == kInitFuncOffsets) {
      const uint64_t width = section.type == kModInitFuncPointers ? kPointer : 4;
      if (section.size % width != 0) return Fail(section.name + " has a partial entry");
      for (uint64_t i = 0; i < section.size / width; ++i) {
        uint64_t address = 0;
        if (section.type == kModInitFuncPointers) {
          uintptr_t pointer = 0;
          std::memcpy(&pointer, start + i * kPointer, kPointer);
          // Already an address in this process, because Rebase or Bind has adjusted the table.
          address = pointer;
        } else {
          uint32_t offset = 0;
          std::memcpy(&offset, start + i * 4, 4);
          // Offsets count from the Mach-O header, which need not be at the start of the region.
          address = headerAddress + offset;
        }
        if (!InExecutableSegment(address)) {
          return Fail("initialiser " + std::to_string(i) + " of " + section.name +
                      " is not in the image's code");
        }
        calls.push_back(reinterpret_cast<Initialiser>(static_cast<uintptr_t>(address)));
      }
    }
  }
  for (Initialiser call : calls) call(0, none, none, none, nullptr);
  return true;
}

// Returns the loaded image, or null with the reason in *error; `error` may be null, and is cleared
// on success. On failure the half-built image is destroyed on return, which unmaps whatever Map
// had reserved.
std::unique_ptr<Image> Image::Load(const std::vector<uint8_t> &bytes, const std::string &name,
                                   const Resolver &resolver, std::string *error) {
  std::unique_ptr<Image> image(new Image);
  Loader loader(name, resolver, *image);
  // The export trie is read by the weak and self binds, so it is kept first.
  bool ok = loader.PickSlice(Bytes{bytes.data(), bytes.size()}) && loader.ReadLoadCommands() &&
            loader.Map();
  if (ok) {
    const uint8_t *trie = loader.file.data + loader.exports.offset;
    // Copied because Export is called after Load has returned, when the caller's bytes may be
    // gone.
    image->exportTrie_.assign(trie, trie + loader.exports.size);
    // Weak binds come after the regular ones, so a definition of the image's own replaces what a
    // regular bind wrote to the same place.
    ok = loader.Rebase() && loader.Bind(loader.bind, Loader::BindKind::Regular) &&
         loader.Bind(loader.weakBind, Loader::BindKind::Weak) &&
         loader.Bind(loader.lazyBind, Loader::BindKind::Lazy) && loader.Protect() &&
         loader.RunInitialisers();
  }
  if (!ok) {
    if (error) *error = loader.error;
    return nullptr;
  }
  if (error) error->clear();
  return image;
}

std::unique_ptr<Image> Image::Load(const std::string &path, const Resolver &resolver,
                                   std::string *error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot be opened";
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The path doubles as the image's name, the one KeepLoaded looks for and FindLoaded reports.
  return Load(bytes, path, resolver, error);
}

// Takes the entry off the list before unmapping, so that FindLoaded does not answer for memory
// that is gone. Terminators are not run.
Image::~Image() {
  if (!region_) return;
  {
    const std::lock_guard<std::mutex> hold(gMappedLock);
    for (auto m = gMapped.begin(); m != gMapped.end(); ++m) {
      // Matched by region and not by name, since several images may share a name.
      if (m->start != region_) continue;
      if (m->kept) return;
      gMapped.erase(m);
      break;
    }
  }
  munmap(region_, regionSize_);
}

// Walks the trie from its root, using up the symbol's characters edge by edge. A node holds the
// size of its export record, the record itself, a count of children, and for each child a string
// and the child's offset from the start of the trie. Damaged data and unknown symbols both give
// null.
void *Image::Export(const std::string &symbol) const {
  if (!header_) return nullptr;
  const uint8_t *trie = exportTrie_.data();
  const uint8_t *end = trie + exportTrie_.size();
  uint64_t node = 0;
  size_t matched = 0;
  // Every edge taken matches at least one more character, so the walk ends.
  for (;;) {
    if (node >= exportTrie_.size()) return nullptr;
    Stream in{trie + node, end};
    uint64_t terminalSize = 0;
    if (!in.Uleb(&terminalSize) || terminalSize > static_cast<uint64_t>(end - in.p)) return nullptr;
    // The children follow the export record, which has size 0 at a node where no symbol ends.
    const uint8_t *children = in.p + terminalSize;
    if (matched == symbol.size()) {
      // The symbol is only a prefix of exported names: if just "_foobar" and "_foobaz" exist,
      // "_fooba" ends at such a node.
      if (terminalSize == 0) return nullptr;
      Stream info{in.p, children};
      uint64_t flags = 0, address = 0;
      if (!info.Uleb(&flags) || !info.Uleb(&address)) return nullptr;
      // These records do not give the plain address of a definition in this image, so the symbol
      // counts as not found.
      if (flags & (kExportReexport | kExportStubAndResolver)) return nullptr;
      switch (flags & kExportKindMask) {
        case kExportKindRegular: {
          const uint64_t headerOffset = static_cast<uint64_t>(header_ - region_);
          // The address counts from the header, so the space before the header is taken off: with
          // the header 0x1000 into a region of 0x5000, addresses below 0x4000 are accepted.
          if (address >= regionSize_ - headerOffset) return nullptr;
          return const_cast<uint8_t *>(header_ + address);
        }
        case kExportKindAbsolute:
          // An absolute symbol is a fixed value, so neither the header nor the slide is added.
          return reinterpret_cast<void *>(static_cast<uintptr_t>(address));
        default:
          return nullptr;  // thread-local
      }
    }
    Stream edges{children, end};
    uint8_t count = 0;
    if (!edges.Byte(&count)) return nullptr;
    bool followed = false;
    for (uint8_t i = 0; i < count && !followed; ++i) {
      std::string edge;
      uint64_t child = 0;
      if (!edges.CString(&edge) || !edges.Uleb(&child)) return nullptr;
      // For "_foobar" with 4 characters matched, the edge "bar" equals the next 3 and is taken. An
      // edge longer than what is left compares unequal. Empty edges are passed over, since
      // following one would use up no characters and could loop.
      if (!edge.empty() && symbol.compare(matched, edge.size(), edge) == 0) {
        matched += edge.size();
        node = child;
        followed = true;
      }
    }
    if (!followed) return nullptr;
  }
}

}  // namespace macho
