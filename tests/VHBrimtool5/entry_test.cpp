// Start-up of VHBrimtool5: the names asked, the two kept entries, and that
// the OSXDockTile record's members are distinct functions (the members
// themselves are pinned by tests/catalogues/VHBrimtool5.txt).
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

// The catalogue pins every member of the record; what it cannot show is
// that each accessor and each form has a function of its own.
TEST_F(Brimtool5, EveryMemberOfTheRecordHasAFunctionOfItsOwn) {
  Start();
  const standin::ClassRecord *cls = host().Class(kDockTile);
  ASSERT_NE(cls, nullptr);
  ASSERT_EQ(cls->sharedProperties.size(), 1u);
  std::set<const void *> functions = {cls->sharedProperties[0].getter,
                                      cls->sharedProperties[0].setter};
  for (const auto &m : cls->sharedMethods) functions.insert(m.function);
  EXPECT_EQ(functions.size(), 2u + cls->sharedMethods.size());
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
