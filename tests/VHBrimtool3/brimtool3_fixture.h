// A fresh VHBrimtool3 for each test (see plugin_test.h).
#pragma once

#include "plugin_test.h"
#include "VHBrimtool3/declarations.h"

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
};

}  // namespace vhtest
