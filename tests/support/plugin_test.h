// The base of every plugin test: a new stand-in host, the plugin library
// loaded for each test (each test runs in a process of its own, so its
// statics start as at load) and, at the end, a check that every host object
// and string the test and the plugin created or released is accounted for.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "standin_host.h"

// A test program built for the macOS libraries (VH_MACOS_PLUGIN_DIR defined)
// runs their x86_64 code through the project's Mach-O loader.
#if defined(VH_MACOS_PLUGIN_DIR)
#include "apple_call.h"
#include "macho_plugin.h"
#include "macos_imports.h"
#endif

namespace vhtest {

// Where this program's build of `plugin` is: the macOS library in
// VH_MACOS_PLUGIN_DIR, or the library the platform ships.
inline std::string PlatformLibraryPath(const std::string &plugin) {
#if defined(VH_MACOS_PLUGIN_DIR)
  return std::string(VH_MACOS_PLUGIN_DIR) + "/" + plugin + ".dylib";
#else
  return standin::PluginPath(plugin);
#endif
}

// Loads the library at `path` as the host of this program's platform does:
// a macOS library's x86_64 slice through the Mach-O loader, its imports
// bound to the project's stand-ins; any other library with the system's
// loader.
inline std::unique_ptr<standin::Plugin> OpenPlatformLibrary(const std::string &path) {
#if defined(VH_MACOS_PLUGIN_DIR)
  return std::make_unique<standin::MachOPlugin>(path, &macos_imports::Resolve);
#else
  return std::make_unique<standin::PluginLibrary>(path);
#endif
}

// A class record of shared members only: version 13, no superclass, 4 bytes
// of instance data, flags 0, and no instance member, event, constant or any
// later member. The interface list and the shared tables are the caller's.
inline void ExpectSharedMembersOnly(const REALclassDefinition &c) {
  EXPECT_EQ(c.version, 13u);
  EXPECT_EQ(c.superName, nullptr);
  EXPECT_EQ(c.dataSize, 4u);
  EXPECT_EQ(c.forSystemUse, 0);
  EXPECT_EQ(c.constructor, nullptr);
  EXPECT_EQ(c.destructor, nullptr);
  EXPECT_EQ(c.properties, nullptr);
  EXPECT_EQ(c.propertyCount, 0u);
  EXPECT_EQ(c.methods, nullptr);
  EXPECT_EQ(c.methodCount, 0u);
  EXPECT_EQ(c.events, nullptr);
  EXPECT_EQ(c.eventCount, 0u);
  EXPECT_EQ(c.eventInstances, nullptr);
  EXPECT_EQ(c.eventInstanceCount, 0u);
  EXPECT_EQ(c.attributes, nullptr);
  EXPECT_EQ(c.attributeCount, 0u);
  EXPECT_EQ(c.constants, nullptr);
  EXPECT_EQ(c.constantCount, 0u);
  EXPECT_EQ(c.mFlags, 0u);
  EXPECT_EQ(c.delegates, nullptr);
  EXPECT_EQ(c.delegateCount, 0u);
  EXPECT_EQ(c.enums, nullptr);
  EXPECT_EQ(c.enumCount, 0u);
}

// Which build of a plugin a test loads: the one the platform ships, or the
// test build against the project's stand-ins (user32, AppKit).
enum class Build { kShipped, kStandins };

class PluginTest : public ::testing::Test {
 protected:
  explicit PluginTest(const char *library, Build build = Build::kShipped)
      : library_(library), build_(build) {}

  void SetUp() override {
    host().Reset();
    Load();
  }
  void TearDown() override {
    host().ReleaseTestObjects();
    EXPECT_EQ(host().AccountingErrors(), std::vector<std::string>());
    plugin_.reset();
  }

  static standin::Host &host() { return standin::Host::Get(); }

  // Unloads the library, if loaded, and loads it again; then Loaded(). A
  // library that keeps itself loaded (one with fork handlers, on Linux)
  // comes back as it was. The macOS test programs load the library
  // VH_MACHO_PLUGIN names, if set.
  void Load() {
    plugin_.reset();
    std::string path;
#if defined(VH_MACOS_PLUGIN_DIR)
    const char *named = std::getenv("VH_MACHO_PLUGIN");
    path = named ? named : PlatformLibraryPath(library_);
#else
    path = build_ == Build::kStandins ? standin::StandinBuildPath(library_)
                                      : standin::PluginPath(library_);
#endif
    plugin_ = Open(path);
    ASSERT_TRUE(plugin_->Loaded()) << plugin_->Error();
    Loaded();
  }

  // Run after every load, before the test goes on: a fixture finds what it
  // needs in the new library here.
  virtual void Loaded() {}

  // How a fixture loads its plugin: as the host does, unless it says otherwise.
  virtual std::unique_ptr<standin::Plugin> Open(const std::string &path) {
    return OpenPlatformLibrary(path);
  }

  // REALPluginMain with the stand-in's resolver.
  void Start() { ASSERT_TRUE(plugin_->Main()); }

  // A registered module method or shared class method, by exact declaration
  // line; a Mach-O image's called with its narrow arguments extended, as
  // Apple's callers pass them (apple_call.h).
  template <typename Fn>
  Fn Method(const char *owner, const std::string &declaration) {
    Fn fn = host().FunctionAs<Fn>(owner, declaration);
    EXPECT_NE(fn, nullptr) << declaration;
#if defined(VH_MACOS_PLUGIN_DIR)
    fn = macho::CallerExtended(fn);
#endif
    return fn;
  }

  std::unique_ptr<standin::Plugin> plugin_;

 private:
  const char *library_;
  [[maybe_unused]] Build build_;  // the macOS test programs load one build only
};

}  // namespace vhtest
