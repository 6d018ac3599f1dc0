// A fresh VHBrimtoolLinux for each test: a new stand-in host, the library
// loaded in the test's own process (so the UUID engine's statics start as at
// load), the real clock and kernel behind it. Also: running part of a test
// in a child process, in namespaces of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VHBrimtoolLinux/declarations.h"
#include "interpose.h"
#include "plugin_test.h"
#include "standin_host.h"
#include "uuid.h"

#if defined(VH_MACOS_PLUGIN_DIR)
#include "libsystem_shims.h"
#endif

namespace vhtest {

constexpr const char *kEthernet = "VornhaldEthernetUtilities";
constexpr const char *kGUID = "VornhaldGUIDUtilities";
using vhlinux::kGenerateGUID;
using vhlinux::kGetAddress;
using vhlinux::kGetCount;

using GenerateGUIDFn = REALstring (*)(int32_t);
using GetAddressFn = REALstring (*)(RBInteger);
using GetCountFn = RBInteger (*)();

// The engine's exported routines, as another library in the host would see them.
struct UuidRoutines {
  void (*generateTime)(unsigned char *) = nullptr;
  void (*unparse)(const unsigned char *, char *) = nullptr;
  void (*pack)(const uuid *, unsigned char *) = nullptr;
  void (*unpack)(const unsigned char *, uuid *) = nullptr;
};

class BrimtoolLinux : public PluginTest {
 protected:
  BrimtoolLinux() : PluginTest("VHBrimtoolLinux") {}

#if defined(VH_MACOS_PLUGIN_DIR)
  // The macOS build's libSystem calls are bound to glibc through the
  // loader's shims; each test starts with an empty interface list.
  void SetUp() override {
    macos_libsystem::ResetInterfaces();
    PluginTest::SetUp();
  }
#endif

  void TearDown() override {
    RealClock();
    RealIoctl();
    PluginTest::TearDown();
  }

  // After every load (every engine static back to its start): the engine's
  // exported routines in the new library.
  void Loaded() override {
    uuid_.generateTime = reinterpret_cast<decltype(uuid_.generateTime)>(Symbol("uuid_generate_time"));
    uuid_.unparse = reinterpret_cast<decltype(uuid_.unparse)>(Symbol("uuid_unparse"));
    uuid_.pack = reinterpret_cast<decltype(uuid_.pack)>(Symbol("uuid_pack"));
    uuid_.unpack = reinterpret_cast<decltype(uuid_.unpack)>(Symbol("uuid_unpack"));
  }
  void *Symbol(const char *name) {
    void *address = plugin_->Symbol(name);
    EXPECT_NE(address, nullptr) << name;
    return address;
  }
  UuidRoutines uuid_;
};

// One UUID of the engine's 16 bytes, as two words for sorting and comparing
// (the second holds the clock sequence and the node).
using Uuid = std::pair<uint64_t, uint64_t>;
inline Uuid Make(const UuidRoutines &routines) {
  unsigned char bytes[16];
  routines.generateTime(bytes);
  Uuid u;
  std::memcpy(&u.first, bytes, 8);
  std::memcpy(&u.second, bytes + 8, 8);
  return u;
}

// Runs `body` in a forked child. The child's failures are reported from the
// child (on the shared output) and make it exit non-zero, which fails the test.
void RunInChild(const std::function<void()> &body);

// Whether namespaces can be made here (the tests that need them skip otherwise).
bool CanMakeNamespaces();

// In the calling (child) process: a new, empty network namespace.
void EnterNewNetworkNamespace();
// Runs "ip <arguments>" and expects it to succeed.
void Ip(const std::string &arguments);

// In the calling (child) process: a private mount namespace whose /dev is an
// empty tmpfs. `files` are created in it, each with the given contents.
void EnterPrivateDev(const std::map<std::string, std::string> &files = {});

// The process's open descriptors and what they point to.
std::map<int, std::string> OpenDescriptors();
// One field ("pos", "flags") of /proc/self/fdinfo/<fd>, as written there.
std::string DescriptorInfo(int fd, const std::string &field);

}  // namespace vhtest
