// The cached host-entry lookups every deliverable uses: asked on first use,
// kept when found, asked again while missing; what is kept for a start is
// asked again after the next REALPluginMain.
#include <gtest/gtest.h>

#include "host.h"
#include "standin_host.h"

void PluginEntry() {}  // this test program is its own "deliverable"

namespace {

using Strings = std::vector<std::string>;

standin::Host &Host() { return standin::Host::Get(); }

TEST(HostEntries, AFoundEntryIsKeptAndAMissingOneAskedAgain) {
  Host().Reset();
  host::StoreResolver(&standin::Host::Resolve);
  host::CachedEntry present = {"REALUnlockObject", nullptr};
  host::CachedEntry absent = {"NoSuchEntry", nullptr};
  EXPECT_NE(host::Lookup(present), nullptr);
  EXPECT_NE(host::Lookup(present), nullptr);
  EXPECT_EQ(host::Lookup(absent), nullptr);
  EXPECT_EQ(host::Lookup(absent), nullptr);
  // Four lookups leave three requests: the second for the found entry is answered from `present`,
  // while a null answer is not kept.
  EXPECT_EQ(Host().Asked(), (Strings{"REALUnlockObject", "NoSuchEntry", "NoSuchEntry"}));
}

TEST(HostEntries, NothingIsAskedOrCalledWithoutAResolver) {
  host::StoreResolver(nullptr);
  host::CachedEntry entry = {"REALUnlockObject", nullptr};
  EXPECT_EQ(host::HCallResolver("REALUnlockObject"), nullptr);
  EXPECT_EQ(host::Lookup(entry), nullptr);
  // Has no result to check: it only has to return without calling through the null resolver.
  host::AnnounceVersion();
}

TEST(HostEntries, AnEntryFetchedAtStartHoldsTheLatestAnswerEvenANullOne) {
  Host().Reset();
  host::StoreResolver(&standin::Host::Resolve);
  EXPECT_EQ(host::fetched::BuildString("ab", 2), nullptr);  // not fetched yet
  host::FetchAtStart(host::kStartBuildString);
  EXPECT_NE(host::fetched::BuildString("ab", 2), nullptr);
  Host().Forget("REALBuildString");
  host::FetchAtStart(host::kStartBuildString);
  EXPECT_EQ(host::fetched::BuildString("ab", 2), nullptr);
  // Two requests for two fetches: the BuildString calls themselves never ask, even while they have
  // nothing to call.
  EXPECT_EQ(Host().Asked(), (Strings{"REALBuildString", "REALBuildString"}));
  Host().Reset();
}

TEST(HostEntries, AStartsValueIsAskedAgainAfterTheNextStartAndAProcesssIsNot) {
  Host().Reset();
  int asked = 0;
  auto find = [&asked] { return ++asked, &asked; };
  static host::Kept<int *, host::Lifetime::kProcess> forProcess;
  static host::Kept<int *, host::Lifetime::kStart> forStart, nullForStart;
  forProcess.Get(find);
  forStart.Get(find);
  nullForStart.Keep(nullptr);
  // Starts non-null, so the null seen below must have been written by Holds, which tells a kept
  // null from nothing kept.
  int *kept = &asked;
  EXPECT_TRUE(nullForStart.Holds(&kept));
  EXPECT_EQ(kept, nullptr);
  forProcess.Get(find);
  forStart.Get(find);
  EXPECT_EQ(asked, 2);
  REALPluginMain(&standin::Host::Resolve);
  forProcess.Get(find);
  forStart.Get(find);
  // Only forStart runs `find` again, taking the count from 2 to 3.
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(nullForStart.Holds(&kept));
  Host().Reset();
}

TEST(HostEntries, AnEntryFetchedAtStartIsUsedInsteadOfTheCachedOne) {
  Host().Reset();
  REALPluginMain(&standin::Host::Resolve);
  host::FetchAtStart(host::kStartUnlockObject);
  host::FetchAtStart(host::kStartLoadObjectMethod);
  REALobject block = Host().NewMemoryBlock({1, 2});
  host::LoadObjectMethod(block, "Operator_Convert() As Ptr");
  host::UnlockObject(block);
  // The first name comes from REALPluginMain and the other two from the fetches; the two calls on
  // `block` add none.
  EXPECT_EQ(Host().Asked(),
            (Strings{"RegisterPluginVersion", "REALUnlockObject", "REALLoadObjectMethod"}));
  Host().Reset();
}

TEST(HostEntries, PropertyReadFallsBackToTheOlderEntry) {
  Host().Reset();
  host::StoreResolver(&standin::Host::Resolve);
  Host().Forget("REALGetPropValueInteger");
  // With 64-bit pointers the mask leaves the value whole, wider than 32 bits, so a fallback that
  // cut it to an int would fail; with 32-bit ones it becomes 0x12345678.
  REALobject window = Host().NewWindow(static_cast<RBInteger>(0x7FFF12345678LL & INTPTR_MAX));
  RBInteger handle = 0;
  EXPECT_TRUE(host::GetPropValueInteger(window, "Handle", &handle));
  EXPECT_EQ(handle, static_cast<RBInteger>(0x7FFF12345678LL & INTPTR_MAX));
  EXPECT_FALSE(host::GetPropValueInteger(window, "Width", &handle));
  // The second read asks for the missing newer entry again, but finds the older one already kept.
  EXPECT_EQ(Host().Asked(), (Strings{"REALGetPropValueInteger", "REALGetPropValueInt",
                                     "REALGetPropValueInteger"}));
  Host().Forget("REALGetPropValueInt");
  Host().Reset();
}

}  // namespace
