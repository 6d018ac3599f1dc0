// VHBrimtoolLinux.dll under Wine, loaded with LoadLibrary as the host loads
// it: GUIDs from the Windows clock and random source, and the Ethernet
// methods against Wine's adapter list, which reports the Linux machine's own
// interfaces. Each reported address is checked against the kernel's own
// record of that interface, read through Wine's Z: drive (/sys/class/net).
// Also: a program that ends while its threads make UUIDs ends every time.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "VHBrimtoolLinux/declarations.h"
#include "plugin_test.h"
#include "run_together.h"

namespace vhtest {
namespace {

constexpr const char *kEthernet = "VornhaldEthernetUtilities";
constexpr const char *kGUID = "VornhaldGUIDUtilities";
constexpr uint64_t kUnixEpochIn100ns = 0x01B21DD213814000ULL;

using GenerateGUIDFn = REALstring (*)(int32_t);
using GetAddressFn = REALstring (*)(RBInteger);
using GetCountFn = RBInteger (*)();
using GenerateTimeFn = void (*)(unsigned char *);

class BrimtoolLinuxDll : public PluginTest {
 protected:
  BrimtoolLinuxDll() : PluginTest("VHBrimtoolLinux") {}

  void SetUp() override {
    PluginTest::SetUp();
    Start();
    generate_ = Method<GenerateGUIDFn>(kGUID, vhlinux::kGenerateGUID);
    count_ = Method<GetCountFn>(kEthernet, vhlinux::kGetCount);
    address_ = Method<GetAddressFn>(kEthernet, vhlinux::kGetAddress);
    generateTime_ = reinterpret_cast<GenerateTimeFn>(plugin_->Symbol("uuid_generate_time"));
    ASSERT_NE(generateTime_, nullptr);
  }

  // A string result as the host received it: the text, or nullopt for a
  // null handle; the host's log line checked either way.
  std::optional<std::string> Result(REALstring text) {
    if (!text) {
      EXPECT_EQ(host().Log(), std::vector<std::string>());
      return std::nullopt;
    }
    const std::string bytes = host().Bytes(text);
    EXPECT_EQ(host().Log(), std::vector<std::string>{"REALBuildString(\"" + bytes + "\", " +
                                                     std::to_string(bytes.size()) + ") -> " +
                                                     host().Name(text)});
    EXPECT_EQ(host().Encoding(text), std::nullopt);
    host().Release(text);
    return bytes;
  }
  std::optional<std::string> GUID(int32_t formated) {
    host().ClearLog();
    return Result(generate_(formated));
  }
  std::optional<std::string> Address(RBInteger id) {
    host().ClearLog();
    return Result(address_(id));
  }

  GenerateGUIDFn generate_ = nullptr;
  GetCountFn count_ = nullptr;
  GetAddressFn address_ = nullptr;
  GenerateTimeFn generateTime_ = nullptr;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The 32 digits: upper case, version 1 at 12, variant 10 at 16, the node's
// multicast bit in the low half of its first octet (digit 21).
void ExpectGUIDDigits(const std::string &digits) {
  ASSERT_EQ(digits.size(), 32u) << digits;
  for (char c : digits) EXPECT_GE(HexValue(c), 0) << digits;
  EXPECT_EQ(digits[12], '1') << digits;
  EXPECT_TRUE(digits[16] == '8' || digits[16] == '9') << digits;
  EXPECT_EQ(HexValue(digits[21]) & 1, 1) << digits;
}

TEST_F(BrimtoolLinuxDll, GUIDTextHasBothFormsAndOneNodePerProcess) {
  std::set<std::string> nodes;
  for (int32_t formated : {1, 0, -1, 0x100, 0}) {
    SCOPED_TRACE(formated);
    const auto text = GUID(formated);
    ASSERT_TRUE(text.has_value());
    std::string digits = *text;
    if (formated != 0) {
      ASSERT_EQ(text->size(), 36u) << *text;
      for (size_t i : {8, 13, 18, 23}) EXPECT_EQ((*text)[i], '-') << *text;
      digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
    }
    ExpectGUIDDigits(digits);
    nodes.insert(digits.substr(20));
  }
  EXPECT_EQ(nodes.size(), 1u);
}

// The packed form's timestamp and clock sequence.
struct Stamp {
  uint64_t time;
  uint16_t clockSeq;
};
Stamp StampOf(const unsigned char *b) {
  const uint64_t low = uint64_t{b[0]} << 24 | uint64_t{b[1]} << 16 | uint64_t{b[2]} << 8 | b[3];
  const uint64_t mid = uint64_t{b[4]} << 8 | b[5];
  const uint64_t high = uint64_t{b[6] & 0x0Fu} << 8 | b[7];
  return {high << 48 | mid << 32 | low, static_cast<uint16_t>((b[8] & 0x3F) << 8 | b[9])};
}

// A million UUIDs back to back: every one different, each timestamp above
// the last (the clock never reused, nor read backwards), one clock sequence,
// and the first one on today's date.
TEST_F(BrimtoolLinuxDll, AMillionUuidsAreAllDifferentAndTheirTimesRise) {
  constexpr size_t kCount = 1000000;
  std::vector<std::pair<uint64_t, uint64_t>> made(kCount);
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  Stamp last{0, 0};
  size_t notRising = 0;
  for (size_t i = 0; i < kCount; ++i) {
    unsigned char bytes[16];
    generateTime_(bytes);
    const Stamp stamp = StampOf(bytes);
    if (i == 0) {
      const int64_t seconds = static_cast<int64_t>((stamp.time - kUnixEpochIn100ns) / 10000000);
      EXPECT_LE(before - 2, seconds);
      EXPECT_LE(seconds, static_cast<int64_t>(std::time(nullptr)) + 2);
    } else {
      if (stamp.time <= last.time) ++notRising;
      EXPECT_EQ(stamp.clockSeq, last.clockSeq);
      if (stamp.clockSeq != last.clockSeq) break;
    }
    last = stamp;
    std::memcpy(&made[i].first, bytes, 8);
    std::memcpy(&made[i].second, bytes + 8, 8);
  }
  EXPECT_EQ(notRising, 0u);
  std::sort(made.begin(), made.end());
  EXPECT_TRUE(std::adjacent_find(made.begin(), made.end()) == made.end());
}

// Eight threads at once, from the engine's first use (node, clock sequence
// and random source drawn while the others wait on the SRW lock): every UUID
// different, one node and clock sequence for all.
TEST_F(BrimtoolLinuxDll, ThreadsMakingUuidsAtOnceNeverRepeatOne) {
  constexpr int kThreads = 8;
  constexpr size_t kEach = 50000;
  std::vector<std::vector<std::pair<uint64_t, uint64_t>>> made(kThreads);
  RunTogether(kThreads, [&](int t) {
    auto &mine = made[static_cast<size_t>(t)];
    mine.resize(kEach);
    for (auto &u : mine) {
      unsigned char bytes[16];
      generateTime_(bytes);
      std::memcpy(&u.first, bytes, 8);
      std::memcpy(&u.second, bytes + 8, 8);
    }
  });
  std::vector<std::pair<uint64_t, uint64_t>> all;
  std::set<uint64_t> tails;
  for (const auto &mine : made) {
    for (const auto &u : mine) tails.insert(u.second);
    all.insert(all.end(), mine.begin(), mine.end());
  }
  EXPECT_EQ(tails.size(), 1u);
  std::sort(all.begin(), all.end());
  EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end());
}

// The kernel's interfaces as /sys/class/net lists them: name, hardware
// address in the methods' form ("02 FC 00 00 00 01", its first six bytes)
// and whether it is a loopback interface (type 772).
struct Interface {
  std::string name;
  std::string address;
  bool loopback;
};

std::string ReadLine(const std::string &path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::vector<Interface> KernelInterfaces() {
  const std::string root = "Z:\\sys\\class\\net\\";
  std::vector<Interface> found;
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA((root + "*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    const std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    std::string address = ReadLine(root + name + "\\address");
    if (address.size() < 17) continue;  // no six-byte hardware address
    address.resize(17);
    for (char &c : address) {
      c = c == ':' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    found.push_back({name, address, ReadLine(root + name + "\\type") == "772"});
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  return found;
}

TEST_F(BrimtoolLinuxDll, EthernetAddressesAreTheKernelsNonLoopbackInterfaces) {
  const std::vector<Interface> interfaces = KernelInterfaces();
  ASSERT_FALSE(interfaces.empty()) << "Z:\\sys\\class\\net could not be read";
  std::set<std::string> ethernet;
  std::set<std::string> loopback;
  for (const Interface &i : interfaces) (i.loopback ? loopback : ethernet).insert(i.address);
  ASSERT_FALSE(loopback.empty()) << "no loopback interface in /sys/class/net";

  const RBInteger count = count_();
  ASSERT_GE(count, 0);
  EXPECT_EQ(count_(), count) << "the count changed between two calls";
  for (RBInteger id : {RBInteger{0}, RBInteger{-1}, count + 1, RBInteger{INTPTR_MIN}}) {
    EXPECT_EQ(Address(id), std::nullopt) << "GetEthernetAddress(" << id << ")";
  }
  for (RBInteger id = 1; id <= count; ++id) {
    SCOPED_TRACE(id);
    const auto text = Address(id);
    ASSERT_TRUE(text.has_value());
    ASSERT_EQ(text->size(), 17u) << *text;
    for (size_t i = 0; i < 17; ++i) {
      if (i % 3 == 2) {
        EXPECT_EQ((*text)[i], ' ') << *text;
      } else {
        EXPECT_GE(HexValue((*text)[i]), 0) << *text;
      }
    }
    EXPECT_EQ(ethernet.count(*text), 1u)
        << *text << " is no non-loopback interface's address"
        << (loopback.count(*text) ? " (it is the loopback interface's)" : "");
  }
}

// Runs of a program that ends (ExitProcess, or a return from main) while
// its threads are inside the engine: Windows ends the threads, possibly
// holding the engine's lock or anything else they held, then detaches the
// DLL, which must run nothing that could wait on them (a C runtime's exit
// path takes its own lock and the heap's). Every run must end, promptly,
// with the program's status.
struct ExitRuns {
  const char *how;   // "exit" (ExitProcess) or "return" (from main)
  const char *what;  // "uuid" (uuid_generate_time) or "guid" (GenerateGUID)
  int threads;
  int runs;
};

// A count from the environment, or `otherwise`.
int RunsFrom(const char *name, int otherwise) {
  const char *set = std::getenv(name);
  const int runs = set ? std::atoi(set) : 0;
  return runs > 0 ? runs : otherwise;
}

// The runs for many threads: VH_EXIT_RUNS each, 50 by default (a few
// seconds in all, on two cores too).
int ManyThreadRuns() { return RunsFrom("VH_EXIT_RUNS", 50); }

// The runs whose threads call GenerateGUID through the stand-in host:
// VH_EXIT_GUID_RUNS each, none by default. Under Wine 8 these hang now and
// then for a reason of Wine's own: the threads it ends at ExitProcess may
// die inside ntdll's address-wait spin lock (the host's lock and the heap's
// are contended here), and the ending thread then spins on that lock for
// ever. A program without the plugin whose threads share an SRW lock hangs
// so far more often.
int GUIDRuns() { return RunsFrom("VH_EXIT_GUID_RUNS", 0); }

TEST(BrimtoolLinuxDllExit, AProgramEndingWhileItsThreadsMakeUuidsEndsEveryTime) {
  const std::string dll = standin::PluginPath("VHBrimtoolLinux");
  const int many = ManyThreadRuns();
  const ExitRuns series[] = {
      {"exit", "uuid", 4, 5},
      {"return", "uuid", 4, 5},
      {"exit", "uuid", 16, many},
      {"exit", "uuid", 64, many},
      {"exit", "guid", 16, GUIDRuns()},
      {"exit", "guid", 64, GUIDRuns()},
  };
  for (const ExitRuns &each : series) {
    if (each.runs == 0) continue;
    int hung = 0;
    for (int run = 0; run < each.runs; ++run) {
      SCOPED_TRACE(::testing::Message() << each.how << ", " << each.threads << " threads ("
                                        << each.what << "), run " << run);
      std::string command = std::string("\"") + VH_EXIT_CHILD + "\" \"" + dll + "\" " + each.how +
                            " " + std::to_string(each.threads) + " " + each.what;
      STARTUPINFOA startup{};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION process{};
      // Wine now and then fails to start a process on a loaded machine
      // (ERROR_INTERNAL_ERROR); what is measured here is how the program
      // ends, so a start is tried again a few times.
      bool started = false;
      DWORD startError = 0;
      for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0) Sleep(250);
        started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &process) != 0;
        if (!started) startError = GetLastError();
      }
      ASSERT_TRUE(started) << command << ": error " << startError;
      const DWORD waited = WaitForSingleObject(process.hProcess, 20000);
      if (waited != WAIT_OBJECT_0) {
        ++hung;
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 5000);
      }
      EXPECT_EQ(waited, WAIT_OBJECT_0) << "the program did not end";
      DWORD status = 0;
      GetExitCodeProcess(process.hProcess, &status);
      if (waited == WAIT_OBJECT_0) {
        EXPECT_EQ(status, 7u);
      }
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
    std::printf("end by %s with %d threads (%s): %d of %d runs hung\n", each.how, each.threads,
                each.what, hung, each.runs);
  }
}

}  // namespace
}  // namespace vhtest
