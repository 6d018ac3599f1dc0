// VHBrimtool3's start-up: the names asked of the resolver, the order of the
// registrations and the records' addresses (their members are pinned by
// tests/catalogues/VHBrimtool3.txt).
#include "brimtool3_fixture.h"

namespace vhtest {
namespace {

using Strings = std::vector<std::string>;

TEST_F(Brimtool3, FirstStartAsksForEntriesInOrderAndRegistersModuleThenClass) {
  Start();
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments;
  // a list of one name needs none.
  EXPECT_EQ(host().Asked(),
            (Strings{"RegisterPluginVersion", "PluginRegisterModule", "PluginRegisterClass"}));
  EXPECT_EQ(host().Calls(), (Strings{"RegisterPluginVersion(13)",
                                     "PluginRegisterModule(VornhaldBitwiseModule)",
                                     "PluginRegisterClass(VornhaldEvents)"}));
  EXPECT_EQ(host().Rejected(), Strings());
}

// The module and class entries found by the first start are kept by the library, so only the
// version entry is looked up again, while all three calls are still made.
TEST_F(Brimtool3, SecondStartAsksOnlyForTheVersionEntryAndRegistersBothAgain) {
  Start();
  host().ClearLog();
  Start();
  EXPECT_EQ(host().Asked(), Strings{"RegisterPluginVersion"});
  EXPECT_EQ(host().Calls(), (Strings{"RegisterPluginVersion(13)",
                                     "PluginRegisterModule(VornhaldBitwiseModule)",
                                     "PluginRegisterClass(VornhaldEvents)"}));
  // Two of each, one per start: ClearLog empties the logs of names and calls but leaves the
  // registered records.
  EXPECT_EQ(host().Modules().size(), 2u);
  EXPECT_EQ(host().Classes().size(), 2u);
}

TEST_F(Brimtool3, WithoutTheModuleEntryOnlyTheClassIsRegistered) {
  host().KnowOnly({"RegisterPluginVersion", "PluginRegisterClass"});
  Start();
  EXPECT_TRUE(host().Modules().empty());
  ASSERT_EQ(host().Classes().size(), 1u);
  // The missing entry is not cached: the next start asks for it again.
  host().ClearLog();
  Start();
  // PluginRegisterClass is not asked for here because the first start found it and kept it.
  EXPECT_EQ(host().Asked(), (Strings{"RegisterPluginVersion", "PluginRegisterModule"}));
}

TEST_F(Brimtool3, WithoutTheVersionEntryTheRecordsAreStillRegistered) {
  host().Forget("RegisterPluginVersion");
  Start();
  EXPECT_EQ(host().Calls(), (Strings{"PluginRegisterModule(VornhaldBitwiseModule)",
                                     "PluginRegisterClass(VornhaldEvents)"}));
}

TEST_F(Brimtool3, RecordsAreTheSameStaticsOnEveryStart) {
  Start();
  Start();
  // An assertion that ends the test, since the lines below index the second record.
  ASSERT_EQ(host().Modules().size(), 2u);
  EXPECT_EQ(host().Modules()[0].address, host().Modules()[1].address);
  EXPECT_EQ(host().Classes()[0].address, host().Classes()[1].address);
}

TEST_F(Brimtool3, ExportsREALPluginMainButNotItsInternals) {
  EXPECT_NE(plugin_->Symbol("REALPluginMain"), nullptr);
  // Each internal is looked up under its plain name, as C linkage would export it, and its mangled
  // C++ name: _Z11PluginEntryv is the 11-letter PluginEntry taking no arguments.
  for (const char *name : {"PluginEntry", "_Z11PluginEntryv", "HiWord", "_Z6HiWordi",
                           "MemoryBlockPtr", "_Z14MemoryBlockPtrP16REALobjectStruct"}) {
    EXPECT_EQ(plugin_->Symbol(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace vhtest
