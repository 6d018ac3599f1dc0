/*
 * Checks that a started plugin looks up its host entries, and then calls them, in one fixed order:
 * version, module, class.
 */
#include "plugin_fixture.h"

namespace vhtest {
namespace {

using Strings = std::vector<std::string>;

TEST_F(Brimtool3, FirstStartAsksForEntriesInOrderAndRegistersModuleThenClass) {
  Start();
  // Lookups and calls are logged separately, so each order is checked alone.
  EXPECT_EQ(host().Asked(),
            (Strings{"RegisterPluginVersion", "PluginRegisterModule", "PluginRegisterClass"}));
  EXPECT_EQ(host().Calls(), (Strings{"RegisterPluginVersion(13)",
                                     "PluginRegisterModule(VornhaldBitwiseModule)",
                                     "PluginRegisterClass(VornhaldEvents)"}));
  EXPECT_EQ(host().Rejected(), Strings());
}

}  // namespace
}  // namespace vhtest
