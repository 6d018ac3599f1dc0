// Start-up of VHBrimtoolLinux: what it asks the host for, in which order, and
// the two module records it hands over.
#include <cstring>

#include "brimtoollinux_fixture.h"

namespace vhtest {
namespace {

using Strings = std::vector<std::string>;

// PluginRegisterModule is asked for once and serves both registrations, while the builder is
// fetched before either module is handed over. The whole log is compared, so an extra question to
// the host or a changed order fails here.
TEST_F(BrimtoolLinux, FirstStartAnnouncesVersionThenKeepsBuilderThenRegistersBothModules) {
  Start();
  EXPECT_EQ(host().Log(), (Strings{"ask RegisterPluginVersion", "RegisterPluginVersion(13)",
                                   "ask REALBuildString", "ask PluginRegisterModule",
                                   "PluginRegisterModule(VornhaldEthernetUtilities)",
                                   "PluginRegisterModule(VornhaldGUIDUtilities)"}));
  EXPECT_EQ(host().Rejected(), Strings());
}

TEST_F(BrimtoolLinux, ModuleRecordsCarryExactlyTheirMethods) {
  Start();
  struct Expected {
    const char *module;
    Strings declarations;
  };
  const Expected expected[] = {
      {kEthernet, {kGetAddress, kGetCount}},
      {kGUID, {kGenerateGUID}},
  };
  for (const auto &e : expected) {
    SCOPED_TRACE(e.module);
    const standin::ModuleRecord *record = host().Module(e.module);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->raw.version, 13u);
    // The sizes must agree before the loop indexes both lists by position; the order of the
    // methods within a record counts as well.
    ASSERT_EQ(record->methods.size(), e.declarations.size());
    for (size_t i = 0; i < e.declarations.size(); ++i) {
      const standin::MethodRecord &m = record->methods[i];
      EXPECT_EQ(m.declaration, e.declarations[i]);
      EXPECT_NE(m.function, nullptr);
      EXPECT_EQ(m.setterFunction, nullptr);
      EXPECT_EQ(m.flags, 20u);
      EXPECT_EQ(m.attributeCount, 0u);
      EXPECT_EQ(m.attributes, nullptr);
    }
    // Every member after the method count is empty.
    REALmoduleDefinition tail = record->raw;
    // The members already checked are cleared in a copy, so one memcmp against a zeroed record
    // covers all the rest. A value set anywhere in the tail makes the test fail.
    tail.version = 0;
    tail.name = nullptr;
    tail.methods = nullptr;
    tail.methodCount = 0;
    const REALmoduleDefinition empty{};
    EXPECT_EQ(std::memcmp(&tail, &empty, sizeof tail), 0);
  }
}

// The second log has no "ask PluginRegisterModule": that pointer outlives a start, whereas the
// version entry and the builder are looked up anew.
TEST_F(BrimtoolLinux, SecondStartKeepsRegistrationEntryButAsksForBuilderAgain) {
  Start();
  const void *firstGuid = host().Function(kGUID, kGenerateGUID);
  host().ClearLog();
  // With the catalogue emptied, the lookup after the second start has to find what that start
  // registered, not a leftover of the first.
  host().ClearCatalogue();
  Start();
  EXPECT_EQ(host().Log(), (Strings{"ask RegisterPluginVersion", "RegisterPluginVersion(13)",
                                   "ask REALBuildString",
                                   "PluginRegisterModule(VornhaldEthernetUtilities)",
                                   "PluginRegisterModule(VornhaldGUIDUtilities)"}));
  EXPECT_EQ(host().Function(kGUID, kGenerateGUID), firstGuid);
}

// The function pointer is fetched once and used after three starts without reloading the library.
// Its result follows the latest start, so the builder is read when a GUID is made: null without
// the entry, text with it, and null again once the host has forgotten it.
TEST_F(BrimtoolLinux, EachStartKeepsTheBuilderItsHostGives) {
  host().KnowOnly({"RegisterPluginVersion", "PluginRegisterModule"});
  Start();
  auto generate = Method<GenerateGUIDFn>(kGUID, kGenerateGUID);
  EXPECT_EQ(generate(1), nullptr);

  host().Know("REALBuildString");
  Start();
  REALstring text = generate(1);
  ASSERT_NE(text, nullptr);
  // The usual UUID text has 32 hexadecimal digits and 4 hyphens, which makes 36 bytes.
  EXPECT_EQ(host().Bytes(text).size(), 36u);
  host().Release(text);

  // A later host without the entry replaces it too.
  host().Forget("REALBuildString");
  Start();
  EXPECT_EQ(generate(1), nullptr);
}

// A null answer is not kept, so each of the two modules asks for the entry again; a found entry
// would be asked for once.
TEST_F(BrimtoolLinux, WithoutRegistrationEntryNothingIsRegisteredAndEachRegistrationAsksAgain) {
  host().KnowOnly({"RegisterPluginVersion", "REALBuildString"});
  Start();
  EXPECT_EQ(host().Log(),
            (Strings{"ask RegisterPluginVersion", "RegisterPluginVersion(13)",
                     "ask REALBuildString", "ask PluginRegisterModule", "ask PluginRegisterModule"}));
  EXPECT_TRUE(host().Modules().empty());
}

// A missing builder must not hold back registration. The empty log shows that a GUID call neither
// looks for the builder again nor reaches the host in another way, whichever form of the text is
// requested.
TEST_F(BrimtoolLinux, WithoutBuilderBothModulesAreRegisteredAndGUIDsAreNull) {
  host().Forget("REALBuildString");
  Start();
  EXPECT_NE(host().Module(kEthernet), nullptr);
  EXPECT_NE(host().Module(kGUID), nullptr);
  host().ClearLog();
  EXPECT_EQ(Method<GenerateGUIDFn>(kGUID, kGenerateGUID)(1), nullptr);
  EXPECT_EQ(Method<GenerateGUIDFn>(kGUID, kGenerateGUID)(0), nullptr);
  EXPECT_EQ(host().Log(), Strings());
}

}  // namespace
}  // namespace vhtest
