// A fresh VHBrimtool3 for each test (see plugin_test.h).
#pragma once

#include "plugin_test.h"

namespace vhtest {

constexpr const char *kBitwise = "VornhaldBitwiseModule";
constexpr const char *kEvents = "VornhaldEvents";

class Brimtool3 : public PluginTest {
 protected:
  Brimtool3() : PluginTest("VHBrimtool3") {}
};

}  // namespace vhtest
