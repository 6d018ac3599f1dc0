#include "libsystem_shims.h"

#include "appkit_standin.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "macho_image.h"

#if defined(__i386__)
extern "C" unsigned long long __umoddi3(unsigned long long a, unsigned long long b);
#endif

namespace macos_libsystem {
namespace {

template <typename T>
void *Address(T *entry) {
  return reinterpret_cast<void *>(entry);
}

// --- open: macOS's flag values to glibc's ----------------------------------

struct FlagPair {
  int mac;
  int glibc;
};
// O_RDONLY, O_WRONLY and O_RDWR (the low two bits) are the same on both.
constexpr FlagPair kOpenFlags[] = {
    {0x0004, O_NONBLOCK}, {0x0008, O_APPEND},    {0x0100, O_NOFOLLOW}, {0x0200, O_CREAT},
    {0x0400, O_TRUNC},    {0x0800, O_EXCL},      {0x100000, O_DIRECTORY},
    {0x1000000, O_CLOEXEC},
};

}  // namespace

// Outside the unnamed namespace: the assembly below reaches these by name.
extern "C" __attribute__((used)) int MacOpenWithMode(const char *path, int macFlags,
                                                     int modeArgument) {
  int flags = macFlags & 0x3;
  int rest = macFlags & ~0x3;
  for (const FlagPair &pair : kOpenFlags) {
    if (rest & pair.mac) {
      flags |= pair.glibc;
      rest &= ~pair.mac;
    }
  }
  if (rest != 0) {
    // A flag this table does not know: refused rather than misread.
    errno = EINVAL;
    return -1;
  }
  // The mode is read only when the caller passed one (O_CREAT).
  const mode_t mode = (macFlags & 0x0200) ? static_cast<mode_t>(modeArgument) : 0;
  return open(path, flags, mode);
}

#if defined(__aarch64__)
// Apple's arm64 convention passes every variadic argument on the stack, in
// 8-byte slots, where AAPCS64 passes it in the next free register: open's
// mode is the first stack slot at entry, not w2. Read only with O_CREAT (a
// caller without it left none, and the slot is then its own stack memory).
extern "C" int MacOpen(const char *path, int macFlags, ...);
asm(".text\n"
    ".globl MacOpen\n"
    ".type MacOpen, %function\n"
    "MacOpen:\n"
    "  ldr w2, [sp]\n"
    "  b MacOpenWithMode\n"
    ".size MacOpen, .-MacOpen\n");
#else
// x86-64 and i386 pass variadic arguments as the system's own C library
// reads them.
extern "C" int MacOpen(const char *path, int macFlags, ...) {
  int mode = 0;
  if (macFlags & 0x0200) {
    va_list args;
    va_start(args, macFlags);
    mode = va_arg(args, int);
    va_end(args);
  }
  return MacOpenWithMode(path, macFlags, mode);
}
#endif

namespace {

// --- The macOS mutex: a signature word, then opaque state -----------------

struct MacMutex {
  long signature;
  char opaque[sizeof(long) == 8 ? 56 : 40];  // 64 bytes in all, 44 on i386
};
constexpr long kMutexStaticInit = 0x32AAABA7;
static_assert(sizeof(pthread_mutex_t) <= sizeof(MacMutex::opaque), "glibc's mutex fits");

// A statically initialised macOS mutex has zeros after its signature, which
// is glibc's static initialiser: glibc's mutex lives there.
pthread_mutex_t *GlibcMutex(void *mutex) {
  auto *mac = static_cast<MacMutex *>(mutex);
  if (mac->signature != kMutexStaticInit) return nullptr;
  return reinterpret_cast<pthread_mutex_t *>(mac->opaque);
}

extern "C" int MacMutexLock(void *mutex) {
  pthread_mutex_t *m = GlibcMutex(mutex);
  return m ? pthread_mutex_lock(m) : EINVAL;
}
extern "C" int MacMutexUnlock(void *mutex) {
  pthread_mutex_t *m = GlibcMutex(mutex);
  return m ? pthread_mutex_unlock(m) : EINVAL;
}
extern "C" int MacMutexTrylock(void *mutex) {
  pthread_mutex_t *m = GlibcMutex(mutex);
  return m ? pthread_mutex_trylock(m) : EINVAL;
}

// --- pthread_atfork: kept for the life of the process, as macOS keeps them -
//
// macOS never forgets a fork handler, even of a library that is unloaded; so
// are they kept here (an image whose handlers are called after it was
// unmapped crashes the test, as it would crash a Mac's process). glibc calls
// one set of dispatchers, which call the images' handlers in POSIX's order:
// the prepare handlers last registered first, the others first registered
// first.

using ForkHandler = void (*)();
struct ForkHandlers {
  ForkHandler prepare, parent, child;
};
constexpr int kMaxForkHandlers = 256;
ForkHandlers gForkHandlers[kMaxForkHandlers];
int gForkHandlerCount = 0;  // written under gForkLock, read by fork's thread
pthread_mutex_t gForkLock = PTHREAD_MUTEX_INITIALIZER;

void ForkPrepare() {
  pthread_mutex_lock(&gForkLock);
  for (int i = gForkHandlerCount - 1; i >= 0; --i) {
    if (gForkHandlers[i].prepare) gForkHandlers[i].prepare();
  }
}
void ForkParent() {
  for (int i = 0; i < gForkHandlerCount; ++i) {
    if (gForkHandlers[i].parent) gForkHandlers[i].parent();
  }
  pthread_mutex_unlock(&gForkLock);
}
void ForkChild() {
  for (int i = 0; i < gForkHandlerCount; ++i) {
    if (gForkHandlers[i].child) gForkHandlers[i].child();
  }
  pthread_mutex_unlock(&gForkLock);
}

extern "C" int MacPthreadAtfork(ForkHandler prepare, ForkHandler parent, ForkHandler child) {
  static const int installed = pthread_atfork(&ForkPrepare, &ForkParent, &ForkChild);
  if (installed != 0) return installed;
  pthread_mutex_lock(&gForkLock);
  int result = ENOMEM;
  if (gForkHandlerCount < kMaxForkHandlers) {
    gForkHandlers[gForkHandlerCount++] = ForkHandlers{prepare, parent, child};
    result = 0;
  }
  pthread_mutex_unlock(&gForkLock);
  return result;
}

// --- fstat: macOS's struct stat (64-bit inodes), the fields glibc has -----

struct MacTimespec {
  long tv_sec;
  long tv_nsec;
};
struct MacStat {
  int32_t st_dev;
  uint16_t st_mode;
  uint16_t st_nlink;
  uint64_t st_ino;
  uint32_t st_uid;
  uint32_t st_gid;
  int32_t st_rdev;
  MacTimespec st_atimespec, st_mtimespec, st_ctimespec, st_birthtimespec;
  int64_t st_size;
  int64_t st_blocks;
  int32_t st_blksize;
  uint32_t st_flags;
  uint32_t st_gen;
  int32_t st_lspare;
  int64_t st_qspare[2];
};
static_assert(sizeof(MacStat) == (sizeof(long) == 8 ? 144 : 108), "macOS's struct stat");

extern "C" int MacFstat(int fd, MacStat *out) {
  struct stat status;
  if (fstat(fd, &status) != 0) return -1;
  // The file type bits (S_IFMT) and permission bits have the same values.
  *out = MacStat{};
  out->st_dev = static_cast<int32_t>(status.st_dev);
  out->st_mode = static_cast<uint16_t>(status.st_mode);
  out->st_nlink = static_cast<uint16_t>(status.st_nlink);
  out->st_ino = status.st_ino;
  out->st_uid = status.st_uid;
  out->st_gid = status.st_gid;
  out->st_rdev = static_cast<int32_t>(status.st_rdev);
  out->st_size = status.st_size;
  out->st_blocks = status.st_blocks;
  out->st_blksize = static_cast<int32_t>(status.st_blksize);
  return 0;
}

// --- dladdr and dlopen, as far as an image asks about itself ---------------

struct MacDlInfo {
  const char *dli_fname;
  const void *dli_fbase;
  const char *dli_sname;
  void *dli_saddr;
};
constexpr int kRtldNoload = 0x10;
constexpr int kRtldNodelete = 0x80;

extern "C" int MacDladdr(const void *address, MacDlInfo *info) {
  const char *name = nullptr;
  const void *header = nullptr;
  if (!macho::FindLoaded(address, &name, &header)) return 0;
  *info = MacDlInfo{name, header, nullptr, nullptr};
  return 1;
}

// Only an image already loaded (RTLD_NOLOAD) is answered; with RTLD_NODELETE
// it stays mapped for the rest of the process. Its header serves as handle.
extern "C" void *MacDlopen(const char *path, int mode) {
  if (!path || !(mode & kRtldNoload)) return nullptr;
  if (!(mode & kRtldNodelete)) return nullptr;
  return const_cast<void *>(macho::KeepLoaded(path));
}

// --- __cxa_atexit: recorded, never run ------------------------------------

std::mutex gLock;  // guards everything below
int gTerminators = 0;

extern "C" int MacCxaAtexit(void (*)(void *), void *, void *) {
  const std::lock_guard<std::mutex> hold(gLock);
  ++gTerminators;
  return 0;
}

// --- getifaddrs: the scripted list in macOS's layouts ---------------------

constexpr uint8_t kAfInet = 2;
constexpr uint8_t kAfLink = 18;
constexpr uint8_t kAfInet6 = 30;

struct MacIfaddrs {
  MacIfaddrs *ifa_next;
  char *ifa_name;
  unsigned int ifa_flags;
  void *ifa_addr;
  void *ifa_netmask;
  void *ifa_dstaddr;
  void *ifa_data;
};
static_assert(sizeof(MacIfaddrs) == 7 * sizeof(void *), "macOS's struct ifaddrs");

struct MacSockaddrIn {
  uint8_t sin_len;
  uint8_t sin_family;
  uint16_t sin_port;
  uint8_t sin_addr[4];
  char sin_zero[8];
};
static_assert(sizeof(MacSockaddrIn) == 16, "macOS's struct sockaddr_in");

struct MacSockaddrIn6 {
  uint8_t sin6_len;
  uint8_t sin6_family;
  uint16_t sin6_port;
  uint32_t sin6_flowinfo;
  uint8_t sin6_addr[16];
  uint32_t sin6_scope_id;
};
static_assert(sizeof(MacSockaddrIn6) == 28, "macOS's struct sockaddr_in6");

constexpr size_t kSdlDataOffset = 8;  // sdl_data in struct sockaddr_dl
constexpr size_t kSdlMinimumData = 12;

// One handed-out list: its records and everything they point to.
struct List {
  int number = 0;
  std::vector<MacIfaddrs> entries;
  std::vector<std::string> names;
  std::vector<std::vector<uint8_t>> addresses;  // each a sockaddr record
};

std::vector<IfEntry> gScript;
bool gFail = false;
int gListsMade = 0;
std::map<const void *, std::unique_ptr<List>> gLive;
std::vector<std::string> gCalls;

std::vector<uint8_t> SocketAddress(const IfEntry &entry) {
  std::vector<uint8_t> record;
  switch (entry.kind) {
    case IfEntry::kInet: {
      MacSockaddrIn in{};
      in.sin_len = sizeof in;
      in.sin_family = kAfInet;
      std::memcpy(in.sin_addr, entry.bytes.data(), std::min<size_t>(entry.bytes.size(), 4));
      record.resize(sizeof in);
      std::memcpy(record.data(), &in, sizeof in);
      break;
    }
    case IfEntry::kInet6: {
      MacSockaddrIn6 in6{};
      in6.sin6_len = sizeof in6;
      in6.sin6_family = kAfInet6;
      std::memcpy(in6.sin6_addr, entry.bytes.data(), std::min<size_t>(entry.bytes.size(), 16));
      record.resize(sizeof in6);
      std::memcpy(record.data(), &in6, sizeof in6);
      break;
    }
    case IfEntry::kLink: {
      // sdl_data holds the name (sdl_nlen bytes, no terminator), then the
      // hardware address (sdl_alen bytes).
      const size_t nameLength = entry.name.size();
      const size_t data = std::max(kSdlMinimumData, nameLength + entry.bytes.size());
      record.assign(kSdlDataOffset + data, 0);
      record[0] = static_cast<uint8_t>(record.size());  // sdl_len
      record[1] = kAfLink;                               // sdl_family
      record[4] = 6;                                     // sdl_type: IFT_ETHER
      record[5] = static_cast<uint8_t>(nameLength);      // sdl_nlen
      record[6] = static_cast<uint8_t>(entry.bytes.size());  // sdl_alen
      std::memcpy(record.data() + kSdlDataOffset, entry.name.data(), nameLength);
      if (!entry.bytes.empty()) {
        std::memcpy(record.data() + kSdlDataOffset + nameLength, entry.bytes.data(),
                    entry.bytes.size());
      }
      break;
    }
  }
  return record;
}

extern "C" int MacGetifaddrs(MacIfaddrs **out) {
  const std::lock_guard<std::mutex> hold(gLock);
  if (gFail) {
    gCalls.push_back("getifaddrs -> -1");
    errno = ENOMEM;
    return -1;
  }
  auto list = std::make_unique<List>();
  list->number = ++gListsMade;
  list->entries.resize(gScript.size());
  list->names.reserve(gScript.size());
  list->addresses.reserve(gScript.size());
  for (size_t i = 0; i < gScript.size(); ++i) {
    list->names.push_back(gScript[i].name);
    list->addresses.push_back(SocketAddress(gScript[i]));
    MacIfaddrs &e = list->entries[i];
    e.ifa_next = i + 1 < gScript.size() ? &list->entries[i + 1] : nullptr;
    e.ifa_name = list->names.back().data();
    e.ifa_flags = gScript[i].flags;
    e.ifa_addr = list->addresses.back().data();
  }
  MacIfaddrs *head = list->entries.empty() ? nullptr : list->entries.data();
  gCalls.push_back("getifaddrs -> list " + std::to_string(list->number));
  // An empty list is handed out as NULL, and freeing NULL is allowed.
  if (head) gLive[head] = std::move(list);
  *out = head;
  return 0;
}

extern "C" void MacFreeifaddrs(MacIfaddrs *list) {
  const std::lock_guard<std::mutex> hold(gLock);
  if (!list) {
    gCalls.push_back("freeifaddrs(NULL)");
    return;
  }
  const auto found = gLive.find(list);
  if (found == gLive.end()) {
    gCalls.push_back("freeifaddrs(unknown)");
    return;
  }
  gCalls.push_back("freeifaddrs(list " + std::to_string(found->second->number) + ")");
  gLive.erase(found);
}

struct Shim {
  const char *symbol;
  void *address;
};
const Shim kShims[] = {
    // Translated.
    {"_open", Address(&MacOpen)},
    {"_pthread_mutex_lock", Address(&MacMutexLock)},
    {"_pthread_mutex_unlock", Address(&MacMutexUnlock)},
    {"_pthread_mutex_trylock", Address(&MacMutexTrylock)},
    {"_pthread_atfork", Address(&MacPthreadAtfork)},
#if defined(__aarch64__)
    // arm64 has only the 64-bit-inode struct stat, under the plain name.
    {"_fstat", Address(&MacFstat)},
#else
    {"_fstat$INODE64", Address(&MacFstat)},
#endif
#if defined(__i386__)
    // 64-bit integer division: libgcc's, where macOS has compiler-rt's.
    {"___umoddi3", Address(&::__umoddi3)},
#endif
    {"_dladdr", Address(&MacDladdr)},
    {"_dlopen", Address(&MacDlopen)},
    {"___cxa_atexit", Address(&MacCxaAtexit)},
    {"_getifaddrs", Address(&MacGetifaddrs)},
    {"_freeifaddrs", Address(&MacFreeifaddrs)},
    // glibc has none: the AppKit stand-in's, which a test scripts
    // (appkit_standin::SetMainThreadAnswer).
    {"_pthread_main_np", Address(&::pthread_main_np)},
    // The same in glibc (gettimeofday: macOS's timeval is 16 bytes with a
    // 32-bit tv_usec first in its second word, which glibc's 64-bit
    // tv_usec fills in the same bytes on a little-endian machine).
    {"_read", Address(&::read)},
    {"_close", Address(&::close)},
    {"_getpid", Address(&::getpid)},
    {"_getuid", Address(&::getuid)},
    {"_gettimeofday", Address(&::gettimeofday)},
    {"_rand", Address(&::rand)},
    {"_srand", Address(&::srand)},
};

}  // namespace

void *Resolve(const std::string &symbol) {
  for (const Shim &shim : kShims) {
    if (symbol == shim.symbol) return shim.address;
  }
  return nullptr;
}

void ScriptInterfaces(const std::vector<IfEntry> &entries) {
  const std::lock_guard<std::mutex> hold(gLock);
  gScript = entries;
  gFail = false;
}

void FailGetifaddrs() {
  const std::lock_guard<std::mutex> hold(gLock);
  gFail = true;
}

void ResetInterfaces() {
  const std::lock_guard<std::mutex> hold(gLock);
  gScript.clear();
  gFail = false;
  gCalls.clear();
}

std::vector<std::string> InterfaceCalls() {
  const std::lock_guard<std::mutex> hold(gLock);
  return gCalls;
}

int LiveInterfaceLists() {
  const std::lock_guard<std::mutex> hold(gLock);
  return static_cast<int>(gLive.size());
}

int RegisteredTerminators() {
  const std::lock_guard<std::mutex> hold(gLock);
  return gTerminators;
}

}  // namespace macos_libsystem
