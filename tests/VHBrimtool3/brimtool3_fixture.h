// A fresh VHBrimtool3 for each test (see plugin_test.h).
#pragma once

#include "plugin_test.h"

#if defined(VH_BRIMTOOL3_MACHO)
#include <cstdlib>
#include <memory>
#include <string>

#include "macho_plugin.h"
#include "macos_imports.h"
#endif

namespace vhtest {

constexpr const char *kBitwise = "VornhaldBitwiseModule";
constexpr const char *kEvents = "VornhaldEvents";

// Where the test build against the user32 stand-in exists (Linux), the
// tests load it, so that every user32 call can be checked; on Windows they
// load the DLL itself.
#if defined(VH_BRIMTOOL3_STANDINS)
constexpr Build kBrimtool3Build = Build::kStandins;
#else
constexpr Build kBrimtool3Build = Build::kShipped;
#endif

class Brimtool3 : public PluginTest {
 protected:
  Brimtool3() : PluginTest("VHBrimtool3", kBrimtool3Build) {}

#if defined(VH_BRIMTOOL3_MACHO)
  // The macOS build: the x86_64 code of the Mach-O named by VH_MACHO_PLUGIN,
  // else the one the macos-universal preset builds, its imports bound to
  // the AppKit and CoreGraphics stand-in.
  std::unique_ptr<standin::Plugin> Open(const std::string &) override {
    const char *path = std::getenv("VH_MACHO_PLUGIN");
    return std::make_unique<standin::MachOPlugin>(path ? path : VH_BRIMTOOL3_MACHO,
                                                  &macos_imports::Resolve);
  }
#endif
};

}  // namespace vhtest
