// The imports of the macOS build of VHBrimtool5: each answered only by the
// library that gives it, and objc_msgSend's bridge into the AppKit stand-in.
#include "macos_imports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "appkit_standin.h"

namespace {

using Strings = std::vector<std::string>;
using namespace macos_imports;

// Resolve gives the address of the _NSApp variable, not the object, hence the extra dereference.
// Reading it anew on each call lets the tests see SetApplicationPresent take effect.
void *Application() { return *static_cast<void **>(Resolve(kAppKit, "_NSApp")); }

// Asks for the same name from the right and from a wrong library, so a lookup that ignored the
// library would fail. NSView and _socket show that a name without an answer gives null.
TEST(MacosImports, EachImportIsAnsweredOnlyByItsOwnLibrary) {
  EXPECT_EQ(Resolve(kLibSystem, "_malloc"), reinterpret_cast<void *>(&malloc));
  EXPECT_EQ(Resolve(kAppKit, "_malloc"), nullptr);
  EXPECT_NE(Resolve(kAppKit, "_OBJC_CLASS_$_NSDockTile"), nullptr);
  EXPECT_EQ(Resolve(kLibObjc, "_OBJC_CLASS_$_NSDockTile"), nullptr);
  EXPECT_EQ(Resolve(kAppKit, "_OBJC_CLASS_$_NSView"), nullptr);
  EXPECT_EQ(Resolve(kLibSystem, "_socket"), nullptr);
  EXPECT_NE(Resolve(kLibSystem, "_getifaddrs"), nullptr);
  EXPECT_EQ(Resolve(kAppKit, "_getifaddrs"), nullptr);
}

TEST(MacosImports, NSAppIsTheStandInsOwnVariable) {
  appkit_standin::Reset();
  EXPECT_NE(Application(), nullptr);
  appkit_standin::SetApplicationPresent(false);
  EXPECT_EQ(Application(), nullptr);
  appkit_standin::SetApplicationPresent(true);
}

TEST(MessageBridge, SendsBySelectorNameToTheStandInsObjectsAndNilAnswersZero) {
  appkit_standin::Reset();
  auto window = appkit_standin::NewWindow();
  // The answer 2, rather than 1, shows that the byte comes through the bridge as it is, not
  // reduced to true or false.
  appkit_standin::SetShowsBadgeAnswer(window, 2);
  auto tile = reinterpret_cast<void *>(MessageBridge(reinterpret_cast<void *>(window), "dockTile", 0));
  // Only the low byte is compared, as the answer is a single byte inside a wider return value.
  EXPECT_EQ(MessageBridge(tile, "showsApplicationBadge", 0) & 0xFF, 2u);
  MessageBridge(tile, "setShowsApplicationBadge:", 1);
  EXPECT_EQ(MessageBridge(nullptr, "dockTile", 0), 0u);
  // The message to nil leaves no line here: three calls are listed for the four sent.
  EXPECT_EQ(appkit_standin::Calls(),
            (Strings{"window1 dockTile", "window1.tile showsApplicationBadge -> 2",
                     "window1.tile setShowsApplicationBadge: 1"}));
  // Holds what the setter passed, 1, and not the answer 2 prepared above.
  EXPECT_EQ(appkit_standin::ShowsBadgeSettings(window), std::vector<uint8_t>{1});
  EXPECT_EQ(appkit_standin::Errors(), Strings());
}

TEST(MessageBridgeDeathTest, AnUnrecognizedSelectorStopsTheProcessAndNamesIt) {
  appkit_standin::Reset();
  // The pattern is a regular expression, so the brackets are escaped. The call runs in a child
  // process, which leaves this one alive.
  EXPECT_DEATH(MessageBridge(Application(), "badgeLabel", 0),
               "-\\[NSApplication badgeLabel\\]: unrecognized selector");
}

TEST(MacosImportsDeathTest, TheStubBinderStopsTheProcess) {
  auto binder = reinterpret_cast<void (*)()>(Resolve(kLibSystem, "dyld_stub_binder"));
  // Matching the message tells the binder's own stop from a crash, such as a call through a null
  // pointer.
  EXPECT_DEATH(binder(), "dyld_stub_binder called");
}

}  // namespace
