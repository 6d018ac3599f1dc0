// OSXDockTile against the AppKit stand-in: the badge text of the
// application's tile, and the per-window badge setting through the host's
// true window and its native handle.
#include <climits>

#include "brimtool5_fixture.h"

namespace vhtest {
namespace {

using appkit_standin::NativeWindow;

// What AppKit can answer for a BOOL: on Intel Macs (and GCC's runtime) a
// signed char, any byte; on Apple silicon a C bool, 0 or 1 only, which the
// caller takes as it is. The arm64 slice is checked with the answers it can
// get.
#if defined(VH_MACOS_PLUGIN_DIR) && defined(__aarch64__)
constexpr bool kBoolIsAnyByte = false;
#else
constexpr bool kBoolIsAnyByte = true;
#endif

// --- Label ---------------------------------------------------------------------

TEST_F(Brimtool5, LabelWithoutBadgeReadsAsTheEmptyString) {
  StartQuietly();
  // A nil badge comes back as nullptr, the host's empty string, so there is no string here to give
  // back.
  EXPECT_EQ(Label(), nullptr);
  EXPECT_EQ(AppKitCalls(), (Strings{"app dockTile", "app.tile badgeLabel -> nil"}));
  // Log also holds the question about the main thread, which Calls leaves out; the tests that
  // compare Calls therefore never list it.
  EXPECT_EQ(host().Log(), Strings{"ask IsXojoMainThread"});
}

TEST_F(Brimtool5, LabelRoundTripsAndEachAssignmentRedrawsTheTileOnce) {
  StartQuietly();
  SetLabel(host().NewString("3"));
  // The host numbers its objects in the order they are made, so String#1 is the string built in
  // the line above.
  EXPECT_EQ(host().Calls(), Strings{"REALGetStringCFString(String#1, 0)"});
  // The converted text is handed over, the tile redrawn, then the text released.
  EXPECT_EQ(AppKitCalls(), (Strings{"app dockTile", "app.tile setBadgeLabel: cf#1 \"3\"",
                                    "app.tile display", "CFRelease(cf#1)"}));
  EXPECT_EQ(appkit_standin::ApplicationBadge(), u"3");
  EXPECT_EQ(appkit_standin::ApplicationDisplays(), 1);

  host().ClearLog();
  REALstring read = Label();
  // The encoding has to be read before Take, which releases the string.
  EXPECT_EQ(host().Encoding(read), kEncodingUTF8);
  EXPECT_EQ(Take(read), "3");

  SetLabel(host().NewString("12"));
  // The display count runs on from the first assignment, and the two reads of Label add nothing to
  // it.
  EXPECT_EQ(appkit_standin::ApplicationDisplays(), 2);
  EXPECT_EQ(Take(Label()), "12");
}

TEST_F(Brimtool5, AssigningTheEmptyStringClearsTheBadge) {
  appkit_standin::SetApplicationBadge(u"7");
  StartQuietly();
  SetLabel(nullptr);  // the host's empty string
  // The empty string takes the same path through the host's conversion as any other text; the
  // setter has no shortcut for it.
  EXPECT_EQ(host().Calls(), Strings{"REALGetStringCFString(nil, 0)"});
  EXPECT_EQ(Label(), nullptr);
  EXPECT_EQ(appkit_standin::ApplicationDisplays(), 1);
}

TEST_F(Brimtool5, LabelWithoutApplicationObjectIsEmptyAndAssigningStillReleasesTheText) {
  appkit_standin::SetApplicationBadge(u"5");
  appkit_standin::SetApplicationPresent(false);
  StartQuietly();
  // The tile still holds "5", but without an application object it can't be reached, so the getter
  // answers as if there were no badge.
  EXPECT_EQ(Label(), nullptr);
  // The text is converted before it is known whether a tile will take it, so the setter owns cf#1
  // and must release it even here.
  SetLabel(host().NewString("9"));
  // Every message went to nil; only the release reached CoreFoundation.
  EXPECT_EQ(AppKitCalls(), Strings{"CFRelease(cf#1)"});
  EXPECT_EQ(appkit_standin::ApplicationBadge(), u"5");
  EXPECT_EQ(appkit_standin::ApplicationDisplays(), 0);
}

TEST_F(Brimtool5, LabelFromAHostWithoutCFStringsClearsTheBadgeAndReleasesNothing) {
  // Forgotten before the start, so the plugin never gets to see this entry.
  host().Forget("REALGetStringCFString");
  appkit_standin::SetApplicationBadge(u"5");
  StartQuietly();
  SetLabel(host().NewString("9"));
  // Without the entry the converted text is nil. The tile gets that nil and is redrawn, but no
  // CFRelease may follow, because CFRelease crashes on a null pointer.
  EXPECT_EQ(AppKitCalls(),
            (Strings{"app dockTile", "app.tile setBadgeLabel: nil", "app.tile display"}));
  EXPECT_EQ(appkit_standin::ApplicationBadge(), std::nullopt);
}

// --- ShowsWindowApplicationBadge ------------------------------------------------

TEST_F(Brimtool5, NilOwnerReadsFalseAndAssigningDoesNothing) {
  StartQuietly();
  EXPECT_EQ(Shows(nullptr), 0);
  SetShows(nullptr, 1);
  // One question for the two calls together, and no attempt to load a method or read a handle from
  // nil.
  EXPECT_EQ(host().Log(), Strings{"ask IsXojoMainThread"});
  EXPECT_EQ(AppKitCalls(), Strings());
}

TEST_F(Brimtool5, WindowBadgeIsReadThroughTheTrueWindowsHandleAndReleasedOnce) {
  NativeWindow native = appkit_standin::NewWindow();
  appkit_standin::SetShowsBadgeAnswer(native, 1);
  StartQuietly();
  REALobject window = NewWindow(native);
  EXPECT_EQ(Shows(window), 1);
  // The first use loads the method from the window at hand. TrueWindow hands back a reference of
  // its own, even when it returns the same window, and the last line gives that one back.
  EXPECT_EQ(host().Calls(), (Strings{"REALLoadObjectMethod(Window#1, \"TrueWindow() as Window\")",
                                     "Window#1.TrueWindow() -> Window#1",
                                     "REALGetPropValueInteger(Window#1, \"Handle\")",
                                     "REALUnlockObject(Window#1)"}));
  EXPECT_EQ(AppKitCalls(), (Strings{"window1 dockTile", "window1.tile showsApplicationBadge -> 1"}));

  host().ClearLog();
  appkit_standin::ClearCalls();
  SetShows(window, 0);
  // No load line this time: the method found by the read above is kept and serves the setter too.
  EXPECT_EQ(host().Calls(), (Strings{"Window#1.TrueWindow() -> Window#1",
                                     "REALGetPropValueInteger(Window#1, \"Handle\")",
                                     "REALUnlockObject(Window#1)"}));
  // Only a change redraws the tile; the read above sent no display.
  EXPECT_EQ(AppKitCalls(), (Strings{"window1 dockTile", "window1.tile setShowsApplicationBadge: 0",
                                    "window1.tile display"}));
}

TEST_F(Brimtool5, TheTrueWindowIsReleasedNotItsOwner) {
  NativeWindow native = appkit_standin::NewWindow();
  StartQuietly();
  // The owner's own handle is 0, so the setting can reach the native window only through the true
  // window's handle.
  REALobject owner = host().NewWindow(0);
  REALobject trueWindow = NewWindow(native);
  host().SetTrueWindow(owner, trueWindow);
  SetShows(owner, 1);
  // The owner is Window#1 and the true window Window#2. One unlock of Window#2 and one in all
  // means the owner's reference was left alone.
  EXPECT_EQ(Count(host().Calls(), "REALUnlockObject(Window#2)"), 1);
  EXPECT_EQ(Count(host().Calls(), "REALUnlockObject("), 1);
  EXPECT_EQ(appkit_standin::ShowsBadgeSettings(native), std::vector<uint8_t>{1});
}

TEST_F(Brimtool5, TwoWindowsLoadTheTrueWindowMethodOnceFromTheFirst) {
  NativeWindow first = appkit_standin::NewWindow();
  NativeWindow second = appkit_standin::NewWindow();
  appkit_standin::SetShowsBadgeAnswer(second, 1);
  StartQuietly();
  REALobject a = NewWindow(first);
  REALobject b = NewWindow(second);
  EXPECT_EQ(Shows(a), 0);
  EXPECT_EQ(Shows(b), 1);
  SetShows(b, 0);
  // Three calls over two windows share one load, made from Window#1. The method taken from one
  // window is then called on the other, so it must not be tied to the object it was loaded from.
  EXPECT_EQ(Count(host().Calls(), "REALLoadObjectMethod("), 1);
  EXPECT_EQ(Count(host().Calls(), "REALLoadObjectMethod(Window#1,"), 1);
  EXPECT_EQ(Count(host().Calls(), "Window#2.TrueWindow()"), 2);
  EXPECT_EQ(Count(host().Calls(), "REALUnlockObject(Window#1)"), 1);
  // Window#2 went through a read and an assignment, and each gives back the reference it got.
  EXPECT_EQ(Count(host().Calls(), "REALUnlockObject(Window#2)"), 2);
}

TEST_F(Brimtool5, WindowWithoutNativeHandleReadsFalseChangesNothingAndIsReleased) {
  struct Case {
    const char *name;
    RBInteger handle;
    bool readable;
  } cases[] = {{"handle 0", 0, true}, {"handle unreadable", 0, false}};
  NativeWindow native = appkit_standin::NewWindow();
  StartQuietly();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The unreadable case has a valid native handle behind it, so only the failed read can explain
    // why nothing reaches AppKit.
    REALobject window = host().NewWindow(c.readable ? c.handle : static_cast<RBInteger>(native));
    host().SetHandleReadable(window, c.readable);
    host().ClearLog();
    EXPECT_EQ(Shows(window), 0);
    SetShows(window, 1);
    // One unlock for the read and one for the assignment: leaving early for want of a handle must
    // not skip the release. The name is asked for because each case makes a new window.
    EXPECT_EQ(Count(host().Calls(), "REALUnlockObject(" + host().Name(window) + ")"), 2);
    EXPECT_EQ(AppKitCalls(), Strings());
  }
  EXPECT_EQ(appkit_standin::ShowsBadgeSettings(native), std::vector<uint8_t>());
}

TEST_F(Brimtool5, OwnerWithoutTrueWindowReadsFalseAndReleasesNothing) {
  StartQuietly();
  // The owner has a working handle of its own, so falling back to it when TrueWindow returns nil
  // would show up as AppKit calls.
  REALobject owner = NewWindow(appkit_standin::NewWindow());
  host().SetTrueWindow(owner, nullptr);
  EXPECT_EQ(Shows(owner), 0);
  SetShows(owner, 1);
  // The prefix covers both the newer REALGetPropValueInteger and the older REALGetPropValueInt.
  EXPECT_EQ(Count(host().Calls(), "REALGetPropValue"), 0);
  EXPECT_EQ(Count(host().Calls(), "REALUnlockObject("), 0);
  EXPECT_EQ(AppKitCalls(), Strings());
}

// A failed lookup is not remembered: the read and the assignment each ask again, which makes two
// loads.
TEST_F(Brimtool5, MissingTrueWindowMethodIsLoadedAgainNextTime) {
  host().WithholdMethod(standin::kTrueWindow);
  StartQuietly();
  REALobject window = NewWindow(appkit_standin::NewWindow());
  EXPECT_EQ(Shows(window), 0);
  SetShows(window, 1);
  EXPECT_EQ(Count(host().Calls(), "REALLoadObjectMethod("), 2);
  EXPECT_EQ(AppKitCalls(), Strings());
}

TEST_F(Brimtool5, AnyNonZeroValueIsSentAsOne) {
  NativeWindow native = appkit_standin::NewWindow();
  StartQuietly();
  REALobject window = NewWindow(native);
  const RBBoolean values[] = {1, 2, 0x7F, 0x80, 0xFF, 0};
  for (RBBoolean value : values) SetShows(window, value);
  // Passing the byte on unchanged would send 2 or 0x80 as a BOOL, which AppKit could take for
  // something other than YES.
  EXPECT_EQ(appkit_standin::ShowsBadgeSettings(native), (std::vector<uint8_t>{1, 1, 1, 1, 1, 0}));
  // Six assignments, six redraws: repeating a value that is already set is not skipped.
  EXPECT_EQ(appkit_standin::WindowDisplays(native), 6);
}

// Reading is stricter than assigning: an answer of 2 reads as false, while an assigned 2 is sent
// as 1. A getter that tested for non-zero would fail on the last three cases.
TEST_F(Brimtool5, OnlyAnAnswerByteOfExactlyOneReadsTrue) {
  NativeWindow native = appkit_standin::NewWindow();
  StartQuietly();
  REALobject window = NewWindow(native);
  const struct {
    uint8_t answer;
    RBBoolean expected;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}, {0x80, 0}, {0xFF, 0}};
  for (const auto &c : cases) {
    // Where BOOL is a C bool, a byte above 1 is not a valid value, so those answers are left out.
    if (!kBoolIsAnyByte && c.answer > 1) continue;
    appkit_standin::SetShowsBadgeAnswer(native, c.answer);
    EXPECT_EQ(Shows(window), c.expected) << "answer byte " << int{c.answer};
  }
}

TEST_F(Brimtool5, HandleIsReadAtTheHostsWordSize) {
  // The stand-in's windows live on the heap, above 4 GiB on this machine: a
  // handle cut to 32 bits would send to a wrong address and crash. (A
  // 32-bit host's handle is 32 bits: nothing to cut.)
  if (sizeof(void *) == 4) GTEST_SKIP() << "a 32-bit process";
  NativeWindow native = appkit_standin::NewWindow();
  // With a low address a truncated handle would still be right, and the test would pass without
  // proving anything.
  ASSERT_GT(static_cast<uintptr_t>(native), uintptr_t{UINT32_MAX}) << "the check needs a high address";
  appkit_standin::SetShowsBadgeAnswer(native, 1);
  StartQuietly();
  EXPECT_EQ(Shows(NewWindow(native)), 1);
}

TEST_F(Brimtool5, HandleIsReadThroughTheOlderEntryWhenTheHostLacksTheNewOne) {
  host().Forget("REALGetPropValueInteger");
  NativeWindow native = appkit_standin::NewWindow();
  appkit_standin::SetShowsBadgeAnswer(native, 1);
  StartQuietly();
  EXPECT_EQ(Shows(NewWindow(native)), 1);
  // The opening parenthesis is part of the prefix, so a call to REALGetPropValueInteger would not
  // be counted here.
  EXPECT_EQ(Count(host().Calls(), "REALGetPropValueInt(Window#1, \"Handle\")"), 1);
}

TEST_F(Brimtool5, WithoutUnlockObjectTheTrueWindowIsKept) {
  host().Forget("REALUnlockObject");
  NativeWindow native = appkit_standin::NewWindow();
  appkit_standin::SetShowsBadgeAnswer(native, 1);
  StartQuietly();
  REALobject window = NewWindow(native);
  EXPECT_EQ(Shows(window), 1);
  EXPECT_EQ(Count(host().Calls(), "REALUnlockObject("), 0);
  // The reference the call could not give back is the host's to drop.
  EXPECT_EQ(host().References(window), 2);
  // Drops the extra reference by hand, so that the host's accounting balances when the test ends.
  host().Release(window);
}

// --- ShowsWindowApplicationBadge for DesktopWindow ------------------------------

// A DesktopWindow is top-level: its own "Handle" is the native window, read
// from the owner, which the call borrows and does not release.
TEST_F(Brimtool5, DesktopWindowBadgeIsReadAndSetThroughTheOwnersOwnHandle) {
  NativeWindow native = appkit_standin::NewWindow();
  appkit_standin::SetShowsBadgeAnswer(native, 1);
  StartQuietly();
  REALobject window = NewWindow(native);
  EXPECT_EQ(Shows(window, true), 1);
  // 0x80 must arrive as 1 here too, as in the Window forms.
  SetShows(window, 0x80, true);
  // One handle read per call and nothing else: no TrueWindow, and no unlock, since no reference
  // was taken.
  EXPECT_EQ(host().Calls(), (Strings{"REALGetPropValueInteger(Window#1, \"Handle\")",
                                     "REALGetPropValueInteger(Window#1, \"Handle\")"}));
  EXPECT_EQ(AppKitCalls(), (Strings{"window1 dockTile", "window1.tile showsApplicationBadge -> 1",
                                    "window1 dockTile", "window1.tile setShowsApplicationBadge: 1",
                                    "window1.tile display"}));
  EXPECT_EQ(host().References(window), 1);
  // The Window forms' true-window method is neither loaded nor used.
  host().ClearLog();
  // The answer has to change from 1 for the next read to tell anything. Where any byte is
  // possible, 2 also checks that only 1 counts as true; elsewhere 0 is the one other answer.
  appkit_standin::SetShowsBadgeAnswer(native, kBoolIsAnyByte ? 2 : 0);
  EXPECT_EQ(Shows(window, true), 0);
  EXPECT_EQ(Count(host().Calls(), "REALLoadObjectMethod("), 0);
}

TEST_F(Brimtool5, DesktopWindowWithoutOwnerOrHandleReadsFalseAndChangesNothing) {
  struct Case {
    const char *name;
    bool nilOwner;
    bool readable;
  } cases[] = {{"nil owner", true, true}, {"handle 0", false, true}, {"handle unreadable", false, false}};
  NativeWindow native = appkit_standin::NewWindow();
  // The native window would answer 1, so a read that got through to it in the unreadable case
  // would not come back false.
  appkit_standin::SetShowsBadgeAnswer(native, 1);
  StartQuietly();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    REALobject window = nullptr;
    if (!c.nilOwner) {
      window = host().NewWindow(c.readable ? 0 : static_cast<RBInteger>(native));
      host().SetHandleReadable(window, c.readable);
    }
    host().ClearLog();
    appkit_standin::ClearCalls();
    EXPECT_EQ(Shows(window, true), 0);
    SetShows(window, 1, true);
    EXPECT_EQ(Count(host().Calls(), "REALUnlockObject("), 0);
    // A nil owner is never asked for its handle; otherwise the read and the assignment each ask
    // once, as neither a 0 nor a failure is remembered.
    EXPECT_EQ(Count(host().Calls(), "REALGetPropValueInteger("), c.nilOwner ? 0 : 2);
    EXPECT_EQ(AppKitCalls(), Strings());
  }
  EXPECT_EQ(appkit_standin::ShowsBadgeSettings(native), std::vector<uint8_t>());
}

}  // namespace
}  // namespace vhtest
