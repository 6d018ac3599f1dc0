// A fresh VHBrimtool5 for each test: a new stand-in host, a new AppKit
// stand-in (an application object whose tile has no badge), the library
// loaded anew (so its statics start empty) and started with REALPluginMain.
//
// The host's CoreFoundation strings ("REALGetStringCFString") come from the
// AppKit stand-in, so a string crosses from the host to the Dock tile and back
// as it does on macOS. Every call through the fixture checks that it left no
// CoreFoundation string alive behind it; the end of each test checks the
// host's reference accounting and the stand-in's record of misuse.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appkit_standin.h"
#include "VHBrimtool5/declarations.h"
#include "plugin_test.h"

namespace vhtest {

using Strings = std::vector<std::string>;

constexpr const char *kDockTile = "OSXDockTile";
using vh5::kDesktopShowsGet;
using vh5::kDesktopShowsSet;
using vh5::kShowsGet;
using vh5::kShowsSet;

typedef REALstring (*GetLabelFn)();
typedef void (*SetLabelFn)(REALstring);
typedef RBBoolean (*GetShowsFn)(REALobject);
typedef void (*SetShowsFn)(REALobject, RBBoolean);

class Brimtool5 : public PluginTest {
 protected:
  Brimtool5() : PluginTest("VHBrimtool5", Build::kStandins) {}

  void SetUp() override {
    host().Reset();
    appkit_standin::Reset();
    host().SetCFStringMaker([](const std::string &bytes) -> const void * {
      return appkit_standin::NewStringFromUTF8(bytes);
    });
    Load();
  }

  void TearDown() override {
    EXPECT_EQ(appkit_standin::Errors(), Strings());
    EXPECT_EQ(appkit_standin::LiveStrings(), 0);
    PluginTest::TearDown();
  }

  static Strings AppKitCalls() { return appkit_standin::Calls(); }

  // Start, then forget what start-up logged, so a test sees only its calls.
  void StartQuietly() {
    Start();
    host().ClearLog();
    appkit_standin::ClearCalls();
  }

  // --- The class's members, called as the host calls them ------------------
  REALstring Label() {
    auto getter = reinterpret_cast<GetLabelFn>(const_cast<void *>(LabelProperty().getter));
    int live = appkit_standin::LiveStrings();
    REALstring value = getter();
    EXPECT_EQ(appkit_standin::LiveStrings(), live) << "reading Label left a string alive";
    return value;
  }

  void SetLabel(REALstring value) {
    auto setter = reinterpret_cast<SetLabelFn>(const_cast<void *>(LabelProperty().setter));
    int live = appkit_standin::LiveStrings();
    setter(value);
    EXPECT_EQ(appkit_standin::LiveStrings(), live) << "assigning Label left a string alive";
  }

  // The Window forms, or with `desktop` the DesktopWindow forms.
  RBBoolean Shows(REALobject owner, bool desktop = false) {
    auto fn = Method<GetShowsFn>(kDockTile, desktop ? kDesktopShowsGet : kShowsGet);
    EXPECT_NE(fn, nullptr);
    int live = appkit_standin::LiveStrings();
    RBBoolean result = fn ? fn(owner) : 0xEE;
    EXPECT_EQ(appkit_standin::LiveStrings(), live);
    return result;
  }

  void SetShows(REALobject owner, RBBoolean value, bool desktop = false) {
    auto fn = Method<SetShowsFn>(kDockTile, desktop ? kDesktopShowsSet : kShowsSet);
    ASSERT_NE(fn, nullptr);
    int live = appkit_standin::LiveStrings();
    fn(owner, value);
    EXPECT_EQ(appkit_standin::LiveStrings(), live);
  }

  // A host window whose "Handle" is a native window of the stand-in.
  REALobject NewWindow(appkit_standin::NativeWindow native) {
    return host().NewWindow(static_cast<RBInteger>(native));
  }

  // The bytes of a host string the plugin returned; the string is then given
  // back, as the host does once it is done with it.
  std::string Take(REALstring text) {
    std::string bytes = host().Bytes(text);
    if (text) host().Release(text);
    return bytes;
  }

  int Count(const Strings &lines, const std::string &prefix) const {
    int n = 0;
    for (const auto &line : lines) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

 private:
  const standin::PropertyRecord &LabelProperty() {
    const standin::ClassRecord *cls = host().Class(kDockTile);
    if (!cls || cls->sharedProperties.empty()) {
      ADD_FAILURE() << "OSXDockTile is not registered";
      std::abort();
    }
    return cls->sharedProperties[0];
  }
};

}  // namespace vhtest
