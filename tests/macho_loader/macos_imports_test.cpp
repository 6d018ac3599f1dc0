// The imports of the macOS builds: each answered only by the library that
// gives it, and the objc_msgSend bridges into the AppKit stand-in.
#include "macos_imports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "appkit_standin.h"

namespace {

using Strings = std::vector<std::string>;
using namespace macos_imports;

// An import, called with the signature the image's code calls it with.
template <typename Fn>
Fn Import(const char *library, const char *symbol) {
  // The cast fixes how arguments and result travel, so Fn must match the symbol's real signature
  // exactly; nothing checks it. A symbol that Resolve doesn't answer becomes a null function
  // pointer here.
  return reinterpret_cast<Fn>(Resolve(library, symbol));
}

// `_NSApp` is a variable, not a function: Resolve gives its address, and one dereference reads the
// application object. Reading it on each call is what lets a test see the application disappear.
void *Application() { return *static_cast<void **>(Resolve(kAppKit, "_NSApp")); }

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
  // Leaves an application present for whatever runs next in this process.
  appkit_standin::SetApplicationPresent(true);
}

TEST(MessageBridge, SendsBySelectorNameToTheStandInsObjectsAndNilAnswersZero) {
  appkit_standin::Reset();
  auto window = appkit_standin::NewWindow();
  appkit_standin::SetShowsBadgeAnswer(window, 2);
  auto tile = reinterpret_cast<void *>(MessageBridge(reinterpret_cast<void *>(window), "dockTile", 0));
  // Only the low byte counts for a byte-sized result, hence the mask. The answer 2 is neither 0
  // nor 1, so it also shows that the byte isn't reduced to a plain true or false.
  EXPECT_EQ(MessageBridge(tile, "showsApplicationBadge", 0) & 0xFF, 2u);
  MessageBridge(tile, "setShowsApplicationBadge:", 1);
  // The nil message must leave no trace: four messages are sent in this test, but the list below
  // holds three.
  EXPECT_EQ(MessageBridge(nullptr, "dockTile", 0), 0u);
  EXPECT_EQ(appkit_standin::Calls(),
            (Strings{"window1 dockTile", "window1.tile showsApplicationBadge -> 2",
                     "window1.tile setShowsApplicationBadge: 1"}));
  EXPECT_EQ(appkit_standin::ShowsBadgeSettings(window), std::vector<uint8_t>{1});
  EXPECT_EQ(appkit_standin::Errors(), Strings());
}

// Any signature: a double result, a struct result in registers, a struct
// result in memory (objc_msgSend_stret) with a struct argument on the
// stack, and the registers a nil receiver answers with.
TEST(MessageBridge, CarriesDoublesAndStructsBothWays) {
  appkit_standin::Reset();
  appkit_standin::SetDoubleClickInterval(0.375);
  void *event = Resolve(kAppKit, "_OBJC_CLASS_$_NSEvent");
  ASSERT_NE(event, nullptr);
  // The result comes back in a floating-point register, so the call needs a type that returns
  // double. 0.375 is exact in binary, which allows a plain equality check.
  EXPECT_EQ(Import<double (*)(void *, const char *)>(kLibObjc, "_objc_msgSend")(
                event, "doubleClickInterval"),
            0.375);

  auto window = appkit_standin::NewWindow();
  appkit_standin::SetWindowFrame(window, {10.5, 20, 300, 150}, 28);
  // Four doubles make 32 bytes, too large for the x86-64 result registers, so this struct is
  // returned through memory and passed on the stack.
  struct Rect {
    double x, y, width, height;
  };
  Rect frame = {0, 0, 0, 0};
  MessageBridgeStret(&frame, reinterpret_cast<void *>(window), "frame");
  EXPECT_EQ(frame.x, 10.5);
  EXPECT_EQ(frame.height, 150);
  // Filled with -1 so that a field the call fails to write can't pass for a result.
  Rect content = {-1, -1, -1, -1};
  // The address for the result goes first, ahead of receiver and selector, where the x86-64
  // convention puts the hidden result pointer.
  Import<void (*)(Rect *, void *, const char *, Rect)>(kLibObjc, "_objc_msgSend_stret")(
      &content, reinterpret_cast<void *>(window), "contentRectForFrameRect:", frame);
  EXPECT_EQ(content.x, 10.5);
  EXPECT_EQ(content.y, 20);
  EXPECT_EQ(content.width, 300);
  // The 28 given to SetWindowFrame comes off the height, 150 - 28 = 122; origin and width stay as
  // they were.
  EXPECT_EQ(content.height, 122);
  EXPECT_EQ(appkit_standin::Calls(),
            (Strings{"NSEvent doubleClickInterval -> 0.375", "window1 frame -> {10.5, 20, 300, 150}",
                     "window1 contentRectForFrameRect: {10.5, 20, 300, 150} -> {10.5, 20, 300, 122}"}));

  // At 16 bytes this struct still fits in two floating-point registers, so a nil receiver has to
  // clear both for x and y to read 0.
  struct Point {
    double x, y;
  };
  Point nothing =
      Import<Point (*)(void *, const char *)>(kLibObjc, "_objc_msgSend")(nullptr, "location");
  EXPECT_EQ(nothing.x, 0);
  EXPECT_EQ(nothing.y, 0);
  // With a nil receiver the memory result is left alone, so the last field must still hold its 4.
  Rect untouched = {1, 2, 3, 4};
  MessageBridgeStret(&untouched, nullptr, "frame");
  EXPECT_EQ(untouched.height, 4);
  EXPECT_EQ(appkit_standin::Errors(), Strings());
}

TEST(MacosImports, CoreGraphicsComesFromTheStandIn) {
  appkit_standin::Reset();
  EXPECT_NE(Resolve(kCoreGraphics, "_CGEventCreate"), nullptr);
  EXPECT_EQ(Resolve(kAppKit, "_CGEventCreate"), nullptr);
  EXPECT_NE(Resolve(kLibObjc, "_objc_msgSend_stret"), nullptr);
}

TEST(MessageBridgeDeathTest, AnUnrecognizedSelectorStopsTheProcessAndNamesIt) {
  appkit_standin::Reset();
  // The death check runs the call in a child process, so this one survives it. The message starts
  // with a minus for an instance and, below, a plus for a class.
  EXPECT_DEATH(MessageBridge(Application(), "badgeLabel", 0),
               "-\\[NSApplication badgeLabel\\]: unrecognized selector");
  EXPECT_DEATH(MessageBridgeStret(nullptr, Resolve(kAppKit, "_OBJC_CLASS_$_NSEvent"), "frame"),
               "\\+\\[NSEvent frame\\]: unrecognized selector");
}

TEST(MacosImportsDeathTest, TheStubBinderStopsTheProcess) {
  auto binder = reinterpret_cast<void (*)()>(Resolve(kLibSystem, "dyld_stub_binder"));
  EXPECT_DEATH(binder(), "dyld_stub_binder called");
}

}  // namespace
