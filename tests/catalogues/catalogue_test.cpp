// Every library of a package registers exactly the same records. Each plugin
// built for this program's platform is started in the stand-in host the way
// the host starts it, and what it registered (standin::CatalogueText) must
// equal the committed description of the plugin, made from the native build:
// the same modules and classes in the same order, the same declaration
// lines, flags, record members, properties and shared members.
//
// VH_CATALOGUE_OUT=DIR writes each library's description to DIR/<plugin>.txt
// (how the committed ones are made, from the native build).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "catalogues.h"
#include "plugin_test.h"
#include "standin_host.h"


namespace {


bool Exists(const std::string &path) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

class Catalogue : public ::testing::TestWithParam<std::string> {};

TEST_P(Catalogue, RegistersWhatTheNativeBuildRegisters) {
  const std::string &plugin = GetParam();
  std::string path = vhtest::PlatformLibraryPath(plugin);
  if (!Exists(path)) FAIL() << path << " is missing: every plugin ships for " << VH_CATALOGUE_PLATFORM;

  standin::Host &host = standin::Host::Get();
  host.Reset();
  std::unique_ptr<standin::Plugin> library = vhtest::OpenPlatformLibrary(path);
  ASSERT_TRUE(library->Loaded()) << path << ": " << library->Error();
  ASSERT_TRUE(library->Main()) << path << " has no REALPluginMain";
  std::string text = standin::CatalogueText(host);

  if (const char *out = std::getenv("VH_CATALOGUE_OUT")) {
    std::string file = std::string(out) + "/" + plugin + ".txt";
    std::FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr) << file;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }

  auto golden = vhtest::kCatalogues.find(plugin);
  ASSERT_TRUE(golden != vhtest::kCatalogues.end())
      << "no tests/catalogues/" << plugin << ".txt; this library registers:\n"
      << text;
  EXPECT_EQ(text, golden->second) << path << " registers other records than tests/catalogues/"
                                  << plugin << ".txt";
}

INSTANTIATE_TEST_SUITE_P(Plugins, Catalogue, ::testing::ValuesIn(vhtest::kPlugins),
                         [](const ::testing::TestParamInfo<std::string> &i) { return i.param; });

}  // namespace
