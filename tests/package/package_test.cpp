// The package as scripts/run leaves it: its layout, the libraries in each
// platform folder (format and machine read from their own headers), every
// Linux library loaded by the command-line host and called, the Help pages
// against the records the plugins register, and the Help rendered by a
// browser.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "binary_format.h"
#include "run_process.h"

namespace fs = std::filesystem;

namespace {

using vhtest::BinaryFormat;
using vhtest::Outcome;
using vhtest::Lines;
using vhtest::RunProgram;

const std::string kRoot = VH_ROOT;
const std::string kArchive = kRoot + "/dist/VHBrimtool.xojo_plugin";
const std::string kFolderPackage = kRoot + "/dist/folder/VHBrimtool.xojo_plugin";
const std::string kNativeHost = kRoot + "/build/native/tools/xojo-host";

// The archive unpacked into a fresh directory, once per test program.
const std::string &Unpacked() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/vh-package-XXXXXX";
    std::string d = mkdtemp(tmpl);
    Outcome r = RunProgram({"unzip", "-q", kArchive, "-d", d});
    EXPECT_EQ(r.status, 0) << r.err;
    return d;
  }();
  return dir;
}

struct AtExit {
  ~AtExit() {
    std::error_code ignored;
    if (!Unpacked().empty()) fs::remove_all(Unpacked(), ignored);
  }
};

// Files below `root`, as paths relative to it ("VHBrimtool/...").
std::set<std::string> FilesUnder(const std::string &root) {
  std::set<std::string> files;
  for (const auto &e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files.insert(fs::relative(e.path(), root).string());
  }
  return files;
}

// What each platform folder must hold.
struct PlatformFolder {
  std::string folder;
  std::string library;
  BinaryFormat::Kind kind;
  int bits;
  uint16_t machine;
  bool armHardFloat;
  std::string macSlices;  // a Mach-O file's slices
};

const std::vector<PlatformFolder> kPlatforms = {
    {"Windows", "VHBrimtool3.dll", BinaryFormat::Pe, 32, 0x14C, false, ""},
    {"Windows x86-64", "VHBrimtool3.dll", BinaryFormat::Pe, 64, 0x8664, false, ""},
    {"Linux ARM", "VHBrimtoolLinux.so", BinaryFormat::Elf, 32, 40, true, ""},
    {"Linux x86-64", "VHBrimtoolLinux.so", BinaryFormat::Elf, 64, 62, false, ""},
    {"Linux arm64", "VHBrimtoolLinux.so", BinaryFormat::Elf, 64, 183, false, ""},
    {"Mac Universal", "VHBrimtool5.dylib", BinaryFormat::MachO, 64, 0, false, "x86_64 arm64"},
};
void PrintTo(const PlatformFolder &p, std::ostream *os) { *os << p.folder; }

// Folders that only a build on a Mac fills.
const std::set<std::string> kMacFolders = {"Mac x86-64", "Mac arm64", "Mac Cocoa"};

TEST(PackageLayout, OneTopFolderWithBuildResourcesAndFlatHelp) {
  Outcome r = RunProgram({"unzip", "-Z1", kArchive});
  ASSERT_EQ(r.status, 0) << "no package at " << kArchive << ": " << r.err;
  std::set<std::string> platforms;
  for (const std::string &entry : Lines(r.out)) {
    ASSERT_EQ(entry.rfind("VHBrimtool/", 0), 0u) << entry;
    if (entry.back() == '/') continue;  // a folder
    std::smatch m;
    static const std::regex library("VHBrimtool/Build Resources/([^/]+)/[^/]+");
    static const std::regex help("VHBrimtool/IDE Resources/Help/[^/]+\\.(html|css)");
    if (std::regex_match(entry, m, library)) {
      platforms.insert(m[1]);
    } else {
      EXPECT_TRUE(std::regex_match(entry, help)) << "unexpected entry " << entry;
    }
  }
  std::set<std::string> expected;
  for (const auto &p : kPlatforms) expected.insert(p.folder);
  for (const auto &p : platforms) {
    if (kMacFolders.count(p)) expected.insert(p);  // from a build on a Mac
  }
  EXPECT_EQ(platforms, expected);
  EXPECT_EQ(r.out.find("VHBrimtool/IDE Resources/Help/index.html\n") != std::string::npos, true);
}

TEST(PackageLayout, FolderPackageHoldsTheSameTree) {
  AtExit cleanup;
  auto zipped = FilesUnder(Unpacked());
  ASSERT_FALSE(zipped.empty());
  EXPECT_EQ(FilesUnder(kFolderPackage), zipped);
}

class PackageLibrary : public ::testing::TestWithParam<PlatformFolder> {};

// The library in each folder is the deliverable for that platform: format,
// width and machine from its own headers, REALPluginMain exported, and
// nothing needed that a user's machine lacks.
TEST_P(PackageLibrary, MatchesItsPlatformFolder) {
  AtExit cleanup;
  const PlatformFolder &p = GetParam();
  std::string dir = Unpacked() + "/VHBrimtool/Build Resources/" + p.folder;
  ASSERT_TRUE(fs::is_directory(dir)) << p.folder << " is missing";
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  ASSERT_EQ(names, std::vector<std::string>{p.library});
  std::string path = dir + "/" + p.library;

  BinaryFormat f = vhtest::ReadBinaryFormat(path);
  EXPECT_EQ(f.kind, p.kind) << vhtest::Describe(f);
  EXPECT_EQ(f.bits, p.bits) << vhtest::Describe(f);
  EXPECT_EQ(f.machine, p.machine) << vhtest::Describe(f);
  EXPECT_EQ(f.armHardFloat, p.armHardFloat) << vhtest::Describe(f);
  EXPECT_EQ(f.slices, p.macSlices) << vhtest::Describe(f);
  EXPECT_TRUE(f.sharedObject) << vhtest::Describe(f);

  if (p.kind == BinaryFormat::Pe) {
    Outcome r = RunProgram({"objdump", "-p", path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\\]\\s+REALPluginMain\\n"))) << r.out;
    // No MinGW runtime DLL, no stand-in.
    std::smatch m;
    std::string rest = r.out;
    static const std::regex dll("DLL Name: (\\S+)");
    while (std::regex_search(rest, m, dll)) {
      std::string name = m[1];
      EXPECT_FALSE(std::regex_search(name, std::regex("libstdc|libgcc|winpthread|standin",
                                                      std::regex::icase)))
          << p.folder << " imports " << name;
      rest = m.suffix();
    }
  } else if (p.kind == BinaryFormat::MachO) {
    // Every slice exports the entry point (tests/macho checks the rest).
    Outcome r = RunProgram({"llvm-nm", "--arch=all", "-g", "--defined-only", "-j", path});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> exports;
    for (const std::string &line : Lines(r.out)) {
      if (!line.empty() && line.find(':') == std::string::npos) exports.push_back(line);
    }
    EXPECT_EQ(exports, (std::vector<std::string>{"_REALPluginMain", "_REALPluginMain"})) << r.out;
  } else {
    Outcome r = RunProgram({"readelf", "-W", "--dyn-syms", "-d", path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("GLOBAL DEFAULT +[0-9]+ REALPluginMain\\n")))
        << r.out;
    EXPECT_EQ(r.out.find("standin"), std::string::npos) << "linked against a stand-in";
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, PackageLibrary, ::testing::ValuesIn(kPlatforms),
                         [](const ::testing::TestParamInfo<PlatformFolder> &i) {
                           std::string name;
                           for (char c : i.param.folder) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

// Every Linux library of the package, loaded by the command-line host built
// for its machine (the ARM ones under qemu), lists its modules and makes a
// GUID.
struct Runner {
  std::string folder;
  std::vector<std::string> command;
};

void PrintTo(const Runner &r, std::ostream *os) { *os << r.folder; }

class PackageLinuxLibrary : public ::testing::TestWithParam<Runner> {};

TEST_P(PackageLinuxLibrary, LoadsInTheCommandLineHostAndAnswersACall) {
  AtExit cleanup;
  const Runner &runner = GetParam();
  std::string lib = Unpacked() + "/VHBrimtool/Build Resources/" + runner.folder + "/VHBrimtoolLinux.so";
  ASSERT_TRUE(fs::exists(lib)) << lib;

  std::vector<std::string> list = runner.command;
  list.push_back(lib);
  Outcome listing = RunProgram(list);
  ASSERT_EQ(listing.status, 0) << listing.err;
  EXPECT_NE(listing.out.find("module VornhaldGUIDUtilities (1 method)\n"
                             "  GenerateGUID(formated as Boolean) as String\n"),
            std::string::npos)
      << listing.out;

  std::vector<std::string> call = list;
  call.insert(call.end(), {"GenerateGUID", "True"});
  Outcome guid = RunProgram(call);
  ASSERT_EQ(guid.status, 0) << guid.err;
  EXPECT_TRUE(std::regex_match(
      guid.out, std::regex("\"[0-9A-F]{8}-[0-9A-F]{4}-1[0-9A-F]{3}-[89][0-9A-F]{3}-[0-9A-F]{12}\" "
                           "\\(no encoding\\)\\n")))
      << guid.out;
}

INSTANTIATE_TEST_SUITE_P(
    Machines, PackageLinuxLibrary,
    ::testing::Values(
        Runner{"Linux x86-64", {kNativeHost}},
        Runner{"Linux ARM",
               {"qemu-arm", "-L", "/usr/arm-linux-gnueabihf", kRoot + "/build/arm32/tools/xojo-host"}},
        Runner{"Linux arm64",
               {"qemu-aarch64", "-L", "/usr/aarch64-linux-gnu",
                kRoot + "/build/arm64/tools/xojo-host"}}),
    [](const ::testing::TestParamInfo<Runner> &i) {
      std::string name;
      for (char c : i.param.folder) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
      }
      return name;
    });

// The package step takes shipped libraries only: from a build tree holding the
// native test builds (linked against the user32 and AppKit stand-ins), a
// stand-in build renamed as the Linux plugin and one real DLL, only the DLL
// is packaged.
TEST(PackageStep, LeavesOutTestBuilds) {
  char tmpl[] = "/tmp/vh-builds-XXXXXX";
  std::string root = mkdtemp(tmpl);
  std::string native = kRoot + "/build/native";
  fs::create_directories(root + "/native/plugins");
  fs::create_directories(root + "/native/packaging");
  fs::create_directories(root + "/arm64/plugins");
  fs::create_directories(root + "/win64/plugins");
  fs::copy_file(native + "/plugins/VHBrimtool3.so", root + "/native/plugins/VHBrimtool3.so");
  fs::copy_file(native + "/plugins/VHBrimtool3.so", root + "/arm64/plugins/VHBrimtoolLinux.so");
  fs::copy_file(kRoot + "/build/win64/plugins/VHBrimtool3.dll", root + "/win64/plugins/VHBrimtool3.dll");
  fs::create_symlink(native + "/packaging/vh-help", root + "/native/packaging/vh-help");

  Outcome r = RunProgram({kRoot + "/packaging/package.sh", root, root + "/dist"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("leaving out " + root + "/native/plugins/VHBrimtool3.so: a test build"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("leaving out " + root + "/arm64/plugins/VHBrimtoolLinux.so: linked "
                       "against a stand-in"),
            std::string::npos) << r.out;
  std::set<std::string> libraries;
  for (const auto &f : FilesUnder(root + "/dist/folder/VHBrimtool.xojo_plugin")) {
    if (f.rfind("VHBrimtool/Build Resources/", 0) == 0) libraries.insert(f);
  }
  EXPECT_EQ(libraries,
            std::set<std::string>{"VHBrimtool/Build Resources/Windows x86-64/VHBrimtool3.dll"});
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

// --- Help -----------------------------------------------------------------------

std::string Unescape(std::string text) {
  const std::pair<const char *, const char *> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto &[from, to] : entities) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
      text.replace(at, std::strlen(from), to);
    }
  }
  return text;
}

// Owner name -> declaration lines, as the command-line host lists them for
// every native build of a deliverable.
std::map<std::string, std::vector<std::string>> Catalog() {
  std::map<std::string, std::vector<std::string>> owners;
  for (const char *name : {"VHBrimtool3", "VHBrimtoolLinux", "VHBrimtool5"}) {
    std::string lib = kRoot + "/build/native/plugins/" + name + ".so";
    if (!fs::exists(lib)) {
      ADD_FAILURE() << lib << " is not built";
      continue;
    }
    Outcome r = RunProgram({kNativeHost, lib});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string owner;
    for (const std::string &line : Lines(r.out)) {
      std::smatch m;
      if (std::regex_match(line, m, std::regex("(?:module|class) (\\S+) \\(.*\\)"))) {
        owner = m[1];
        owners[owner];
      } else if (line.rfind("  ", 0) == 0) {
        owners[owner].push_back(line.substr(2));
      }
    }
  }
  return owners;
}

TEST(PackageHelp, NamesEveryRegisteredMemberOfEveryDeliverable) {
  AtExit cleanup;
  std::string help = Unpacked() + "/VHBrimtool/IDE Resources/Help/";
  std::string index = vhtest::ReadFile(help + "index.html");
  ASSERT_FALSE(index.empty());
  auto catalog = Catalog();
  ASSERT_EQ(catalog.size(), 5u);

  std::set<std::string> pages;
  for (const auto &e : fs::directory_iterator(help)) {
    std::string file = e.path().filename().string();
    if (file != "index.html" && e.path().extension() == ".html") pages.insert(e.path().stem().string());
  }
  std::set<std::string> owners;
  for (const auto &[owner, lines] : catalog) owners.insert(owner);
  EXPECT_EQ(pages, owners);

  static const std::regex decl("<pre class=\"decl\">([^<]*)</pre>");
  for (const auto &[owner, lines] : catalog) {
    EXPECT_NE(index.find("href=\"" + owner + ".html\""), std::string::npos) << owner;
    std::string page = vhtest::ReadFile(help + owner + ".html");
    std::vector<std::string> documented;
    for (std::sregex_iterator it(page.begin(), page.end(), decl), end; it != end; ++it) {
      documented.push_back(Unescape((*it)[1]));
    }
    EXPECT_EQ(documented, lines) << owner;
  }
}

// A browser renders the Help: the DOM it builds holds the table of every
// module and class, and screenshots of the index and a member page are
// written.
TEST(PackageHelp, RendersInHeadlessChromium) {
  AtExit cleanup;
  std::string help = Unpacked() + "/VHBrimtool/IDE Resources/Help/";
  char tmpl[] = "/tmp/vh-chromium-XXXXXX";
  std::string profile = mkdtemp(tmpl);
  std::vector<std::string> chromium = {"timeout", "120", "chromium", "--headless", "--no-sandbox",
                                       "--disable-gpu", "--disable-background-networking",
                                       "--disable-component-update", "--disable-sync",
                                       "--no-first-run", "--user-data-dir=" + profile,
                                       "--window-size=1100,1400"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> all = chromium;
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };

  Outcome dom = RunProgram(with({"--dump-dom", "file://" + help + "index.html"}));
  ASSERT_EQ(dom.status, 0) << dom.err;
  for (const char *owner : {"VornhaldBitwiseModule", "VornhaldEvents", "VornhaldGUIDUtilities",
                            "VornhaldEthernetUtilities", "OSXDockTile"}) {
    EXPECT_NE(dom.out.find(std::string("<a href=\"") + owner + ".html\">"), std::string::npos)
        << owner;
  }

  for (const char *page : {"index", "VornhaldBitwiseModule"}) {
    std::string png = profile + "/" + page + ".png";
    Outcome shot = RunProgram(with({"--screenshot=" + png, "file://" + help + page + ".html"}));
    ASSERT_EQ(shot.status, 0) << shot.err;
    std::string bytes = vhtest::ReadFile(png);
    ASSERT_GT(bytes.size(), 24u) << page;
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n") << page;
    auto be32 = [&](size_t at) {
      return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
             uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    EXPECT_EQ(be32(16), 1100u) << page;  // IHDR width
    EXPECT_EQ(be32(20), 1400u) << page;  // IHDR height
  }
  std::error_code ignored;
  fs::remove_all(profile, ignored);
}

}  // namespace
