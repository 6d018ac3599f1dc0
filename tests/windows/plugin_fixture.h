// A fresh VHBrimtool3 for each test: a new stand-in host, the library loaded
// anew (so its statics start empty) and started with REALPluginMain.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "standin_host.h"

namespace vhtest {

constexpr const char *kBitwise = "VornhaldBitwiseModule";
constexpr const char *kEvents = "VornhaldEvents";

class Brimtool3 : public ::testing::Test {
 protected:
  void SetUp() override {
    host().Reset();
    plugin_ = std::make_unique<standin::PluginLibrary>(standin::PluginPath("VHBrimtool3"));
    ASSERT_TRUE(plugin_->Loaded()) << plugin_->Error();
  }
  void TearDown() override {
    host().ReleaseTestObjects();
    EXPECT_EQ(host().AccountingErrors(), std::vector<std::string>());
    plugin_.reset();
  }

  static standin::Host &host() { return standin::Host::Get(); }
  void Start() { ASSERT_TRUE(plugin_->Main()); }

  template <typename Fn>
  Fn Method(const char *owner, const std::string &declaration) {
    Fn fn = host().FunctionAs<Fn>(owner, declaration);
    EXPECT_NE(fn, nullptr) << declaration;
    return fn;
  }

  std::unique_ptr<standin::PluginLibrary> plugin_;
};

}  // namespace vhtest
