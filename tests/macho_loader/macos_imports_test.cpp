// The imports of the macOS builds: each answered only by the library that
// gives it, the objc_msgSend bridges into the AppKit stand-in, and the
// libSystem shims as the fixture library's code calls them.
#include "macos_imports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "appkit_standin.h"
#include "macho_image.h"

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

// A selector as the image's code hands it to objc_msgSend: its name in the
// 64-bit slices, the runtime's selector in the 32-bit library (registered
// through its sel_registerName import).
const char *Selector(const char *name) {
#if defined(__i386__)
  auto registerName = Import<const char *(*)(const char *)>(kLibObjc, "_sel_registerName");
  return registerName(name);
#else
  return name;
#endif
}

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
  auto tile = reinterpret_cast<void *>(MessageBridge(reinterpret_cast<void *>(window), Selector("dockTile"), 0));
  EXPECT_EQ(MessageBridge(tile, Selector("showsApplicationBadge"), 0) & 0xFF, 2u);
  MessageBridge(tile, Selector("setShowsApplicationBadge:"), 1);
  EXPECT_EQ(MessageBridge(nullptr, Selector("dockTile"), 0), 0u);
  EXPECT_EQ(appkit_standin::Calls(),
            (Strings{"window1 dockTile", "window1.tile showsApplicationBadge -> 2",
                     "window1.tile setShowsApplicationBadge: 1"}));
  EXPECT_EQ(appkit_standin::ShowsBadgeSettings(window), std::vector<uint8_t>{1});
  EXPECT_EQ(appkit_standin::Errors(), Strings());
}

// Any signature: a double result, a struct result in registers or in
// memory (objc_msgSend_stret on x86_64 and i386; on arm64 objc_msgSend with
// x8, or d0-d3 for a rectangle of doubles), a struct argument, and the
// registers a nil receiver answers with. Rectangles are of CGFloat: floats
// in the 32-bit library.
TEST(MessageBridge, CarriesDoublesAndStructsBothWays) {
  using Float = std::conditional_t<sizeof(void *) == 8, double, float>;
  struct Rect {
    Float x, y, width, height;
  };
  struct Point {
    Float x, y;
  };
  appkit_standin::Reset();
  appkit_standin::SetDoubleClickInterval(0.375);
#if defined(__i386__)
  void *event = Import<void *(*)(const char *)>(kLibObjc, "_objc_getClass")("NSEvent");
  auto fpret = Import<double (*)(void *, const char *)>(kLibObjc, "_objc_msgSend_fpret");
#else
  void *event = Resolve(kAppKit, "_OBJC_CLASS_$_NSEvent");
  auto fpret = Import<double (*)(void *, const char *)>(kLibObjc, "_objc_msgSend");
#endif
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(fpret(event, Selector("doubleClickInterval")), 0.375);

  auto window = appkit_standin::NewWindow();
  void *receiver = reinterpret_cast<void *>(window);
  appkit_standin::SetWindowFrame(window, {10.5, 20, 300, 150}, 28);
  Rect frame = {0, 0, 0, 0};
  Rect content = {-1, -1, -1, -1};
#if defined(__aarch64__)
  auto send = Import<Rect (*)(void *, const char *)>(kLibObjc, "_objc_msgSend");
  frame = send(receiver, Selector("frame"));
  content = Import<Rect (*)(void *, const char *, Rect)>(kLibObjc, "_objc_msgSend")(
      receiver, Selector("contentRectForFrameRect:"), frame);
#else
  auto stret = Import<void (*)(Rect *, void *, const char *)>(kLibObjc, "_objc_msgSend_stret");
  stret(&frame, receiver, Selector("frame"));
  Import<void (*)(Rect *, void *, const char *, Rect)>(kLibObjc, "_objc_msgSend_stret")(
      &content, receiver, Selector("contentRectForFrameRect:"), frame);
#endif
  EXPECT_EQ(frame.x, 10.5);
  EXPECT_EQ(frame.height, 150);
  EXPECT_EQ(content.x, 10.5);
  EXPECT_EQ(content.y, 20);
  EXPECT_EQ(content.width, 300);
  EXPECT_EQ(content.height, 122);
  EXPECT_EQ(appkit_standin::Calls(),
            (Strings{"NSEvent doubleClickInterval -> 0.375", "window1 frame -> {10.5, 20, 300, 150}",
                     "window1 contentRectForFrameRect: {10.5, 20, 300, 150} -> {10.5, 20, 300, 122}"}));

  // nil: zero in every result register, and a struct in memory untouched.
  EXPECT_EQ(fpret(nullptr, Selector("doubleClickInterval")), 0.0);
#if !defined(__i386__)
  Point nothing =
      Import<Point (*)(void *, const char *)>(kLibObjc, "_objc_msgSend")(nullptr, Selector("location"));
  EXPECT_EQ(nothing.x, 0);
  EXPECT_EQ(nothing.y, 0);
#endif
#if defined(__aarch64__)
  Rect none = send(nullptr, Selector("frame"));
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.height, 0);
#else
  Rect untouched = {1, 2, 3, 4};
  stret(&untouched, nullptr, Selector("frame"));
  EXPECT_EQ(untouched.height, 4);
#endif
  EXPECT_EQ(appkit_standin::Errors(), Strings());
}

// Apple's arm64 callers pass a variadic argument on the stack, where Linux
// passes it in a register: the fixture's open(path, O_CREAT | O_EXCL |
// O_WRONLY, 0640), with macOS's flag values, creates the file with mode
// 0640 through the libSystem shim on every machine.
TEST(LibSystemShims, OpenTakesTheModeWhereTheImagesCallerPutsIt) {
  int fixtureBase = 0, fixtureOptional = 0;
  auto resolver = [&](const std::string &library, const std::string &symbol) -> void * {
    if (library == "/usr/lib/libfixturehost.dylib") {
      if (symbol == "_fixture_host_add") return reinterpret_cast<void *>(+[](int a, int b) { return a + b; });
      if (symbol == "_fixture_host_base") return &fixtureBase;
      if (symbol == "_fixture_host_optional") return &fixtureOptional;
      return nullptr;
    }
    return Resolve(library, symbol);
  };
  std::string error;
  auto image = macho::Image::Load(std::string(MACHO_FIXTURES) + "/" + MACHO_HOST_ARCH + ".dylib",
                                  resolver, &error);
  ASSERT_NE(image, nullptr) << error;
  auto create = reinterpret_cast<int (*)(const char *)>(image->Export("_fixture_create"));
  ASSERT_NE(create, nullptr);
  const std::string path = ::testing::TempDir() + "/created-by-the-image";
  unlink(path.c_str());
  const mode_t mask = umask(0);
  const int fd = create(path.c_str());
  umask(mask);
  ASSERT_GE(fd, 0);
  struct stat status;
  ASSERT_EQ(fstat(fd, &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  close(fd);
  // O_EXCL went through too: a second create fails.
  EXPECT_LT(create(path.c_str()), 0);
  unlink(path.c_str());
}

TEST(MacosImports, CoreGraphicsComesFromTheStandIn) {
  appkit_standin::Reset();
  EXPECT_NE(Resolve(kCoreGraphics, "_CGEventCreate"), nullptr);
  EXPECT_EQ(Resolve(kAppKit, "_CGEventCreate"), nullptr);
#if defined(__aarch64__)
  EXPECT_EQ(Resolve(kLibObjc, "_objc_msgSend_stret"), nullptr);  // arm64 has none
#else
  EXPECT_NE(Resolve(kLibObjc, "_objc_msgSend_stret"), nullptr);
#endif
}

TEST(MessageBridgeDeathTest, AnUnrecognizedSelectorStopsTheProcessAndNamesIt) {
  appkit_standin::Reset();
  EXPECT_DEATH(MessageBridge(Application(), Selector("badgeLabel"), 0),
               "-\\[NSApplication badgeLabel\\]: unrecognized selector");
#if !defined(__aarch64__)
  EXPECT_DEATH(MessageBridgeStret(nullptr, Resolve(kAppKit, "_OBJC_CLASS_$_NSEvent"), Selector("frame")),
               "\\+\\[NSEvent frame\\]: unrecognized selector");
#endif
}

TEST(MacosImportsDeathTest, TheStubBinderStopsTheProcess) {
  auto binder = reinterpret_cast<void (*)()>(Resolve(kLibSystem, "dyld_stub_binder"));
  EXPECT_DEATH(binder(), "dyld_stub_binder called");
}

}  // namespace
