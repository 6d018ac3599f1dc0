// Start-up of VHBrimtoolLinux: what it asks the host for and in which order
// (the records' members are pinned by tests/catalogues/VHBrimtoolLinux.txt).
#include "brimtoollinux_fixture.h"

namespace vhtest {
namespace {

using Strings = std::vector<std::string>;

// The log holds both lookups and calls, so this pins their interleaving. PluginRegisterModule is
// asked for once yet called twice: the second module reuses the entry fetched for the first.
TEST_F(BrimtoolLinux, FirstStartAnnouncesVersionThenKeepsBuilderThenRegistersBothModules) {
  Start();
  EXPECT_EQ(host().Log(), (Strings{"ask RegisterPluginVersion", "RegisterPluginVersion(13)",
                                   "ask REALBuildString", "ask PluginRegisterModule",
                                   "PluginRegisterModule(VornhaldEthernetUtilities)",
                                   "PluginRegisterModule(VornhaldGUIDUtilities)"}));
  EXPECT_EQ(host().Rejected(), Strings());
}

TEST_F(BrimtoolLinux, SecondStartKeepsRegistrationEntryButAsksForBuilderAgain) {
  Start();
  const void *firstGuid = host().Function(kGUID, kGenerateGUID);
  host().ClearLog();
  // Emptied so that the lookup after the second start has to find a record registered by that
  // start.
  host().ClearCatalogue();
  Start();
  EXPECT_EQ(host().Log(), (Strings{"ask RegisterPluginVersion", "RegisterPluginVersion(13)",
                                   "ask REALBuildString",
                                   "PluginRegisterModule(VornhaldEthernetUtilities)",
                                   "PluginRegisterModule(VornhaldGUIDUtilities)"}));
  // The library stays loaded between the starts, so the method keeps its address.
  EXPECT_EQ(host().Function(kGUID, kGenerateGUID), firstGuid);
}

TEST_F(BrimtoolLinux, EachStartKeepsTheBuilderItsHostGives) {
  host().KnowOnly({"RegisterPluginVersion", "PluginRegisterModule"});
  Start();
  // Fetched once and called after all three starts, so only the kept builder can change its
  // result.
  auto generate = Method<GenerateGUIDFn>(kGUID, kGenerateGUID);
  EXPECT_EQ(generate(1), nullptr);

  host().Know("REALBuildString");
  Start();
  REALstring text = generate(1);
  ASSERT_NE(text, nullptr);
  // 32 hex digits and 4 hyphens, the form a non-zero argument selects.
  EXPECT_EQ(host().Bytes(text).size(), 36u);
  host().Release(text);

  // A later host without the entry replaces it too.
  host().Forget("REALBuildString");
  Start();
  EXPECT_EQ(generate(1), nullptr);
}

TEST_F(BrimtoolLinux, WithoutRegistrationEntryNothingIsRegisteredAndEachRegistrationAsksAgain) {
  host().KnowOnly({"RegisterPluginVersion", "REALBuildString"});
  Start();
  // One ask per module: a lookup that finds nothing is not remembered, unlike the single ask when
  // the entry exists.
  EXPECT_EQ(host().Log(),
            (Strings{"ask RegisterPluginVersion", "RegisterPluginVersion(13)",
                     "ask REALBuildString", "ask PluginRegisterModule", "ask PluginRegisterModule"}));
  EXPECT_TRUE(host().Modules().empty());
}

TEST_F(BrimtoolLinux, WithoutBuilderBothModulesAreRegisteredAndGUIDsAreNull) {
  host().Forget("REALBuildString");
  Start();
  EXPECT_NE(host().Module(kEthernet), nullptr);
  EXPECT_NE(host().Module(kGUID), nullptr);
  // Drops the start's own lines, so the empty log below shows that neither form looks for the
  // builder again when called.
  host().ClearLog();
  EXPECT_EQ(Method<GenerateGUIDFn>(kGUID, kGenerateGUID)(1), nullptr);
  EXPECT_EQ(Method<GenerateGUIDFn>(kGUID, kGenerateGUID)(0), nullptr);
  EXPECT_EQ(host().Log(), Strings());
}

}  // namespace
}  // namespace vhtest
