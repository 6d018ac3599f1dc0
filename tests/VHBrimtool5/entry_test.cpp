// Start-up of VHBrimtool5: the names asked, the two kept entries, and the
// OSXDockTile record member for member.
#include <set>

#include "brimtool5_fixture.h"

namespace vhtest {
namespace {

TEST_F(Brimtool5, FirstStartAsksForEntriesInOrderAndRegistersTheClassOnce) {
  Start();
  EXPECT_EQ(host().Asked(), (Strings{"RegisterPluginVersion", "REALUnlockObject",
                                     "REALLoadObjectMethod", "PluginRegisterClass"}));
  EXPECT_EQ(host().Calls(), (Strings{"RegisterPluginVersion(13)", "PluginRegisterClass(OSXDockTile)"}));
  EXPECT_EQ(host().Rejected(), Strings());
  EXPECT_TRUE(host().Modules().empty());
}

TEST_F(Brimtool5, SecondStartFetchesOnlyTheKeptEntriesAndRegistersAgain) {
  Start();
  host().ClearLog();
  Start();
  EXPECT_EQ(host().Asked(),
            (Strings{"RegisterPluginVersion", "REALUnlockObject", "REALLoadObjectMethod"}));
  EXPECT_EQ(host().Calls(), (Strings{"RegisterPluginVersion(13)", "PluginRegisterClass(OSXDockTile)"}));
  ASSERT_EQ(host().Classes().size(), 2u);
  // Both registrations pass the same definition, not a copy built for each start.
  EXPECT_EQ(host().Classes()[0].address, host().Classes()[1].address);
}

TEST_F(Brimtool5, ClassRecordHoldsExactlyTheSharedLabelAndTheBadgeFormsForBothWindowClasses) {
  Start();
  const standin::ClassRecord *cls = host().Class(kDockTile);
  ASSERT_NE(cls, nullptr);
  const REALclassDefinition &raw = cls->raw;
  EXPECT_EQ(cls->superName, std::nullopt);
  ExpectSharedMembersOnly(raw);
  // No interface list at all: null, not the empty text.
  EXPECT_EQ(raw.interfaces, nullptr);
  EXPECT_EQ(raw.sharedPropertyCount, 1u);
  EXPECT_EQ(raw.sharedMethodCount, 4u);

  ASSERT_EQ(cls->sharedProperties.size(), 1u);
  const standin::PropertyRecord &label = cls->sharedProperties[0];
  EXPECT_EQ(label.group, std::nullopt);
  EXPECT_EQ(label.name, "Label");
  EXPECT_EQ(label.type, "String");
  EXPECT_EQ(label.flags, 0u);
  EXPECT_NE(label.getter, nullptr);
  EXPECT_NE(label.setter, nullptr);
  // Distinct addresses show that the two slots were not filled with one function.
  EXPECT_NE(label.getter, label.setter);
  EXPECT_EQ(label.param, 0);
  EXPECT_EQ(label.editor, nullptr);
  EXPECT_EQ(label.enumCount, 0u);
  EXPECT_EQ(label.enumEntries, nullptr);
  EXPECT_EQ(label.attributeCount, 0u);
  EXPECT_EQ(label.attributes, nullptr);

  ASSERT_EQ(cls->sharedMethods.size(), 4u);
  // The comparison goes by index, so the order of registration is checked along with the text.
  const char *declarations[] = {kShowsGet, kShowsSet, kDesktopShowsGet, kDesktopShowsSet};
  for (size_t i = 0; i < 4; ++i) {
    const standin::MethodRecord &m = cls->sharedMethods[i];
    EXPECT_EQ(m.declaration, declarations[i]);
    EXPECT_NE(m.function, nullptr);
    // The assigning forms are methods of their own, with "assigns" in the declaration, so the
    // setter slot stays null in all four records.
    EXPECT_EQ(m.setterFunction, nullptr);
    EXPECT_EQ(m.flags, 0u);
    EXPECT_EQ(m.attributeCount, 0u);
    EXPECT_EQ(m.attributes, nullptr);
  }
  // A set drops duplicates, so four entries mean four different functions.
  std::set<const void *> functions;
  for (const auto &m : cls->sharedMethods) functions.insert(m.function);
  EXPECT_EQ(functions.size(), 4u) << "each form has a function of its own";
  EXPECT_EQ(host().Rejected(), Strings());
}

TEST_F(Brimtool5, WithoutRegisterClassNothingIsRegisteredAndTheNextStartAsksAgain) {
  host().Forget("PluginRegisterClass");
  Start();
  EXPECT_TRUE(host().Classes().empty());
  EXPECT_EQ(host().Calls(), Strings{"RegisterPluginVersion(13)"});

  host().Know("PluginRegisterClass");
  host().ClearLog();
  Start();
  // PluginRegisterClass is asked for again because the earlier failure was not kept; after a
  // successful start it would be absent, as in the second-start test.
  EXPECT_EQ(host().Asked(), (Strings{"RegisterPluginVersion", "REALUnlockObject",
                                     "REALLoadObjectMethod", "PluginRegisterClass"}));
  EXPECT_NE(host().Class(kDockTile), nullptr);
}

TEST_F(Brimtool5, WithoutLoadObjectMethodTheBadgeReadsFalseAndAssigningChangesNothing) {
  host().Forget("REALLoadObjectMethod");
  Start();
  ASSERT_NE(host().Class(kDockTile), nullptr);
  auto native = appkit_standin::NewWindow();
  // The tile would answer 1, so the 0 read below shows that it was not consulted.
  appkit_standin::SetShowsBadgeAnswer(native, 1);
  REALobject window = NewWindow(native);
  host().ClearLog();

  EXPECT_EQ(Shows(window), 0);
  SetShows(window, 1);
  // Without the method there is no true window, and so no handle read and no release either.
  EXPECT_EQ(host().Calls(), Strings());
  EXPECT_EQ(AppKitCalls(), Strings());
  EXPECT_EQ(appkit_standin::ShowsBadgeSettings(native), std::vector<uint8_t>());

  // The entry is fetched again at the next start, and then the method loads.
  host().Know("REALLoadObjectMethod");
  Start();
  host().ClearLog();
  EXPECT_EQ(Shows(window), 1);
  EXPECT_EQ(Count(host().Calls(), "REALLoadObjectMethod("), 1);
}

TEST_F(Brimtool5, TrueWindowMethodOutlivesARestart) {
  Start();
  REALobject window = NewWindow(appkit_standin::NewWindow());
  // Called for its side effect: the read loads the method, and its result is of no interest.
  Shows(window);
  Start();
  host().ClearLog();
  Shows(window);
  // The log was cleared after the second start, so zero loads means that the pointer from before
  // it is still in use.
  EXPECT_EQ(Count(host().Calls(), "REALLoadObjectMethod("), 0);
  EXPECT_EQ(Count(host().Calls(), "Window#1.TrueWindow()"), 1);
}

}  // namespace
}  // namespace vhtest
