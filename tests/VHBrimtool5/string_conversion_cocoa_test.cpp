// Host strings to CoreFoundation strings and back, seen through Label: the
// badge text read from the tile arrives as a new UTF-8 host string, and the
// text assigned reaches the tile through the host's CoreFoundation string.
#include "brimtool5_fixture.h"

namespace vhtest {
namespace {

TEST_F(Brimtool5, NoTextAndEmptyTextGiveNullWithoutCallingTheHost) {
  StartQuietly();
  EXPECT_EQ(Label(), nullptr);
  appkit_standin::SetApplicationBadge(u"");
  appkit_standin::ClearCalls();
  EXPECT_EQ(Label(), nullptr);
  EXPECT_EQ(AppKitCalls(), (Strings{"app dockTile", "app.tile badgeLabel -> cf#1",
                                    "CFStringGetLength(cf#1) -> 0"}));
  EXPECT_EQ(host().Log(), Strings{"ask IsXojoMainThread"});
}

TEST_F(Brimtool5, TextIsConvertedWithRoomForTheTerminatingZero) {
  appkit_standin::SetApplicationBadge(u"abc");
  StartQuietly();
  REALstring read = Label();
  EXPECT_EQ(AppKitCalls(), (Strings{"app dockTile", "app.tile badgeLabel -> cf#1",
                                    "CFStringGetLength(cf#1) -> 3",
                                    "CFStringGetMaximumSizeForEncoding(3, 0x08000100) -> 9",
                                    "CFStringGetCString(cf#1, 10, 0x08000100) -> true"}));
  EXPECT_EQ(host().Calls(),
            Strings{"REALBuildStringWithEncoding(\"abc\", 3, 0x08000100) -> String#1"});
  EXPECT_EQ(host().Encoding(read), kEncodingUTF8);
  EXPECT_EQ(Take(read), "abc");
}

TEST_F(Brimtool5, TextEndsAtTheFirstNulCharacter) {
  appkit_standin::SetApplicationBadge(std::u16string(u"ab\0cd", 5));
  StartQuietly();
  REALstring read = Label();
  EXPECT_EQ(host().Calls(), Strings{"REALBuildStringWithEncoding(\"ab\", 2, 0x08000100) -> String#1"});
  EXPECT_EQ(Take(read), "ab");
}

TEST_F(Brimtool5, TextOutsideAsciiRoundTripsAsItsUtf8Bytes) {
  const struct {
    const char *name;
    std::u16string units;
    std::string utf8;
  } cases[] = {
      {"accented", u"Caf\u00E9 \u00F1", "Caf\xC3\xA9 \xC3\xB1"},
      // Three bytes for every UTF-16 unit: exactly the reported maximum.
      {"CJK", u"\u672A\u8AAD\uFF13", "\xE6\x9C\xAA\xE8\xAA\xAD\xEF\xBC\x93"},
      {"emoji, a surrogate pair", u"\U0001F514", "\xF0\x9F\x94\x94"},
      {"mixed", u"1\u00E9\u4E2D\U0001F600", "1\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
  };
  StartQuietly();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetLabel(host().NewString(c.utf8));
    EXPECT_EQ(appkit_standin::ApplicationBadge(), c.units);
    REALstring read = Label();
    EXPECT_EQ(host().Encoding(read), kEncodingUTF8);
    EXPECT_EQ(Take(read), c.utf8);
  }
}

TEST_F(Brimtool5, TextThatCannotBeConvertedGivesNull) {
  appkit_standin::SetApplicationBadge(std::u16string(1, u'\xD800'));  // an unpaired surrogate
  StartQuietly();
  EXPECT_EQ(Label(), nullptr);
  EXPECT_EQ(Count(AppKitCalls(), "CFStringGetCString("), 1);
  EXPECT_EQ(host().Log(), Strings{"ask IsXojoMainThread"});
}

TEST_F(Brimtool5, HostWithoutStringBuilderGivesNull) {
  host().Forget("REALBuildStringWithEncoding");
  appkit_standin::SetApplicationBadge(u"3");
  StartQuietly();
  EXPECT_EQ(Label(), nullptr);
  EXPECT_EQ(Label(), nullptr);
  // The main-thread entry is asked once after the start, whatever the answer.
  EXPECT_EQ(host().Asked(), (Strings{"IsXojoMainThread", "REALBuildStringWithEncoding",
                                     "REALBuildStringWithEncoding"}));
}

TEST_F(Brimtool5, MissingCFStringEntryIsAskedForAgainOnEveryCall) {
  host().Forget("REALGetStringCFString");
  StartQuietly();
  SetLabel(host().NewString("1"));
  SetLabel(host().NewString("2"));
  EXPECT_EQ(host().Asked(),
            (Strings{"IsXojoMainThread", "REALGetStringCFString", "REALGetStringCFString"}));
  EXPECT_EQ(Count(AppKitCalls(), "CFRelease("), 0);

  // Once the host answers, the entry is kept.
  host().Know("REALGetStringCFString");
  host().ClearLog();
  SetLabel(host().NewString("3"));
  SetLabel(host().NewString("4"));
  EXPECT_EQ(host().Asked(), Strings{"REALGetStringCFString"});
  EXPECT_EQ(appkit_standin::ApplicationBadge(), u"4");
}

}  // namespace
}  // namespace vhtest
