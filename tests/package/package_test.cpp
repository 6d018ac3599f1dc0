// The packages as scripts/run leaves them, one per plugin: their layout,
// every platform's library in each (format and machine read from their own
// headers), every Linux library loaded by the command-line host and called,
// each package's Help against the records its plugin registers, and the Help
// rendered by a browser.
#include <gtest/gtest.h>

#include <fnmatch.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "binary_format.h"
#include "run_process.h"
#include "vh_platforms.h"

namespace fs = std::filesystem;

namespace {

using vhtest::BinaryFormat;
using vhtest::Outcome;
using vhtest::Lines;
using vhtest::RunProgram;

const std::string kRoot = VH_ROOT;
const std::string kNativeHost = kRoot + "/build/native/tools/xojo-host";

// The plugins, one package each: the first column of deliverables.txt.
std::vector<std::string> Packages() {
  std::vector<std::string> names;
  for (const std::string &line : Lines(vhtest::ReadFile(kRoot + "/deliverables.txt"))) {
    std::smatch m;
    if (std::regex_match(line, m, std::regex("([^#\\s]\\S*)\\s.*"))) names.push_back(m[1]);
  }
  return names;
}

std::string Archive(const std::string &package) { return kRoot + "/dist/" + package + ".xojo_plugin"; }
std::string FolderPackage(const std::string &package) {
  return kRoot + "/dist/folder/" + package + ".xojo_plugin";
}

// Every archive unpacked into one fresh directory, once per test program:
// <dir>/<package>/<package>/...
const std::string &Unpacked() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/vh-package-XXXXXX";
    std::string d = mkdtemp(tmpl);
    for (const std::string &package : Packages()) {
      Outcome r = RunProgram({"unzip", "-q", Archive(package), "-d", d + "/" + package});
      EXPECT_EQ(r.status, 0) << r.err;
    }
    return d;
  }();
  return dir;
}

// The unpacked plugin folder of a package.
std::string PluginRoot(const std::string &package) {
  return Unpacked() + "/" + package + "/" + package;
}

struct AtExit {
  ~AtExit() {
    std::error_code ignored;
    if (!Unpacked().empty()) fs::remove_all(Unpacked(), ignored);
  }
};

// Files below `root`, as paths relative to it ("VHBrimtool3/...").
std::set<std::string> FilesUnder(const std::string &root) {
  std::set<std::string> files;
  if (!fs::is_directory(root)) return files;
  for (const auto &e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files.insert(fs::relative(e.path(), root).string());
  }
  return files;
}

std::string TestName(const std::string &text) {
  std::string name;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

// What each platform folder must hold: the plugin's library for it, as its
// row of platforms.txt describes it.
using PlatformFolder = vhplatforms::Platform;
const std::vector<PlatformFolder> kPlatforms(std::begin(vhplatforms::kPlatforms),
                                             std::end(vhplatforms::kPlatforms));

// The file name's extension of a library for an operating system.
std::string Extension(const PlatformFolder &p) {
  const std::string os = p.os;
  return os == "Windows" ? ".dll" : os == "macOS" ? ".dylib" : ".so";
}

// Folders that only a build on a Mac fills.
const std::set<std::string> kMacFolders = {"Mac arm64"};

class PackageLayout : public ::testing::TestWithParam<std::string> {};

// One top folder named after the plugin, a library in every platform folder
// and nothing else in Build Resources, and flat Help pages.
TEST_P(PackageLayout, OneTopFolderWithEveryPlatformAndFlatHelp) {
  const std::string &package = GetParam();
  Outcome r = RunProgram({"unzip", "-Z1", Archive(package)});
  ASSERT_EQ(r.status, 0) << "no package at " << Archive(package) << ": " << r.err;
  std::set<std::string> platforms;
  const std::regex library(package + "/Build Resources/([^/]+)/[^/]+");
  const std::regex help(package + "/IDE Resources/Help/[^/]+\\.(html|css)");
  for (const std::string &entry : Lines(r.out)) {
    ASSERT_EQ(entry.rfind(package + "/", 0), 0u) << entry;
    if (entry.back() == '/') continue;  // a folder
    std::smatch m;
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
  std::string missing;
  for (const auto &p : expected) {
    if (!platforms.count(p)) missing += " \"" + p + "\"";
  }
  EXPECT_EQ(platforms, expected) << package << " lacks" << missing;
  EXPECT_NE(r.out.find(package + "/IDE Resources/Help/index.html\n"), std::string::npos);
}

TEST_P(PackageLayout, FolderPackageHoldsTheSameTree) {
  AtExit cleanup;
  const std::string &package = GetParam();
  auto zipped = FilesUnder(Unpacked() + "/" + package);
  ASSERT_FALSE(zipped.empty());
  EXPECT_EQ(FilesUnder(FolderPackage(package)), zipped);
}

INSTANTIATE_TEST_SUITE_P(Packages, PackageLayout, ::testing::ValuesIn(Packages()),
                         [](const ::testing::TestParamInfo<std::string> &i) { return i.param; });

struct PackagePlatform {
  std::string package;
  PlatformFolder platform;
};
void PrintTo(const PackagePlatform &p, std::ostream *os) {
  *os << p.package << " " << p.platform.folder;
}

std::vector<PackagePlatform> EveryPackageAndPlatform() {
  std::vector<PackagePlatform> all;
  for (const std::string &package : Packages()) {
    for (const PlatformFolder &platform : kPlatforms) all.push_back({package, platform});
  }
  return all;
}

class PackageLibrary : public ::testing::TestWithParam<PackagePlatform> {};

// The library in each folder is the plugin built for that platform: format,
// width and machine from its own headers, REALPluginMain exported, and
// nothing needed that a user's machine lacks (no stand-in, no MinGW runtime,
// no symbol version newer than the Linux libraries' glibc floor).
TEST_P(PackageLibrary, MatchesItsPlatformFolder) {
  AtExit cleanup;
  const PlatformFolder &p = GetParam().platform;
  const std::string &package = GetParam().package;
  std::string dir = PluginRoot(package) + "/Build Resources/" + p.folder;
  ASSERT_TRUE(fs::is_directory(dir)) << package << ": " << p.folder << " is missing";
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  const std::string extension = Extension(p);
  ASSERT_EQ(names, std::vector<std::string>{package + extension});
  std::string path = dir + "/" + package + extension;

  // Its own headers and `file` (which packaging/package.sh sorts by) both
  // say what the table says.
  BinaryFormat f = vhtest::ReadBinaryFormat(path);
  EXPECT_EQ(vhtest::Describe(f), p.format) << f.error;
  EXPECT_TRUE(f.error.empty()) << f.error;
  Outcome file = RunProgram({"file", "-b", path});
  ASSERT_EQ(file.status, 0) << file.err;
  std::string described = file.out.substr(0, file.out.find('\n'));
  EXPECT_EQ(fnmatch(p.file, described.c_str(), 0), 0) << described << " is not " << p.file;

  if (f.kind == BinaryFormat::Pe) {
    // (llvm-objdump reads every machine's PE files, arm64 ones included.)
    Outcome r = RunProgram({"llvm-objdump", "-p", path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("0x[0-9a-f]+\\s+REALPluginMain\\n"))) << r.out;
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
  } else if (f.kind == BinaryFormat::MachO) {
    // Every slice exports the entry point (tests/binaries/macho checks the rest) and
    // links no stand-in.
    Outcome r = RunProgram({"llvm-nm", "--arch=all", "-g", "--defined-only", "-j", path});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ptrdiff_t slices = 0;
    std::vector<std::string> exports;
    for (const std::string &line : Lines(r.out)) {
      if (line.find("(for architecture ") != std::string::npos) ++slices;
      if (!line.empty() && line.find(':') == std::string::npos) exports.push_back(line);
    }
    EXPECT_EQ(std::count(exports.begin(), exports.end(), "_REALPluginMain"),
              std::max<std::ptrdiff_t>(slices, 1))
        << r.out;
    Outcome used = RunProgram({"llvm-objdump", "--macho", "--dylibs-used", "--arch=all", path});
    ASSERT_EQ(used.status, 0) << used.err;
    for (const std::string &line : Lines(used.out)) {
      // Tab-indented: the install name, then each library linked.
      if (line.empty() || line[0] != '\t' || line.find("/" + package + extension + " (") != std::string::npos) {
        continue;
      }
      EXPECT_EQ(line.find("standin"), std::string::npos) << line;
    }
  } else {
    Outcome r = RunProgram({"readelf", "-W", "--dyn-syms", "-d", path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("GLOBAL DEFAULT +[0-9]+ REALPluginMain\\n")))
        << r.out;
    EXPECT_EQ(r.out.find("standin"), std::string::npos) << "linked against a stand-in";
    // Loads on glibc 2.17 and later with GCC 4.8's C++ runtime.
    Outcome floor =
        RunProgram({"sh", kRoot + "/tests/binaries/elf/check_glibc_floor.sh", "readelf", path});
    EXPECT_EQ(floor.status, 0) << floor.out << floor.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, PackageLibrary, ::testing::ValuesIn(EveryPackageAndPlatform()),
                         [](const ::testing::TestParamInfo<PackagePlatform> &i) {
                           return i.param.package + "_" + TestName(i.param.platform.folder);
                         });

// Every Linux library of every package, loaded by the command-line host
// built for its machine (the ARM ones under qemu), lists what the Linux
// x86-64 one lists and answers a call.
struct Runner {
  std::string folder;
  std::vector<std::string> command;
};

// Whether a build leaves out the project's tools (its CMake cache sets
// VH_TOOLS off), the command-line host among them.
bool BuiltWithoutTools(const std::string &preset) {
  std::ifstream cache(kRoot + "/build/" + preset + "/CMakeCache.txt");
  std::string line;
  while (std::getline(cache, line)) {
    if (line == "VH_TOOLS:BOOL=OFF") return true;
  }
  return false;
}

// The Linux folders the tests run natively or under qemu, each with the
// host built for its machine (where its build has one).
std::vector<Runner> Runners() {
  std::vector<Runner> runners;
  for (const PlatformFolder &p : kPlatforms) {
    const std::string runner = p.runner, machine = p.machine, preset = p.preset;
    if (machine.empty() || BuiltWithoutTools(preset)) continue;
    if (runner == "native") {
      runners.push_back({p.folder, {kNativeHost}});
    } else if (runner.rfind("qemu-", 0) == 0) {
      std::string triplet = machine.substr(machine.rfind(' ') + 1);
      runners.push_back({p.folder, {runner, "-L", "/usr/" + triplet,
                                    kRoot + "/build/" + preset + "/tools/xojo-host"}});
    }
  }
  return runners;
}

// A call each plugin answers the same on every Linux machine, and its output.
struct KnownCall {
  std::vector<std::string> words;
  std::string output;  // a regular expression
};
const std::map<std::string, KnownCall> kCalls = {
    {"VHBrimtool3", {{"Endian32Swap", "305419896"}, "2018915346\\n"}},
    {"VHBrimtoolLinux",
     {{"GenerateGUID", "True"},
      "\"[0-9A-F]{8}-[0-9A-F]{4}-1[0-9A-F]{3}-[89][0-9A-F]{3}-[0-9A-F]{12}\" \\(no encoding\\)\\n"}},
    {"VHBrimtool5", {{"OSXDockTile.Label"}, "\"\" .*\\n"}},
};

struct PackageRunner {
  std::string package;
  Runner runner;
};
void PrintTo(const PackageRunner &p, std::ostream *os) { *os << p.package << " " << p.runner.folder; }

std::vector<PackageRunner> EveryPackageAndRunner() {
  std::vector<PackageRunner> all;
  for (const std::string &package : Packages()) {
    for (const Runner &runner : Runners()) all.push_back({package, runner});
  }
  return all;
}

class PackageLinuxLibrary : public ::testing::TestWithParam<PackageRunner> {};

TEST_P(PackageLinuxLibrary, LoadsInTheCommandLineHostAndAnswersACall) {
  AtExit cleanup;
  const std::string &package = GetParam().package;
  const Runner &runner = GetParam().runner;
  auto folderLibrary = [&](const std::string &folder) {
    return PluginRoot(package) + "/Build Resources/" + folder + "/" + package + ".so";
  };
  std::string lib = folderLibrary(runner.folder);
  ASSERT_TRUE(fs::exists(lib)) << lib;
  auto call = kCalls.find(package);
  ASSERT_NE(call, kCalls.end()) << "no known call for " << package;

  std::vector<std::string> list = runner.command;
  list.push_back(lib);
  Outcome listing = RunProgram(list);
  ASSERT_EQ(listing.status, 0) << listing.err;
  EXPECT_FALSE(listing.out.empty());
  Outcome reference = RunProgram({kNativeHost, folderLibrary("Linux x86-64")});
  EXPECT_EQ(listing.out, reference.out);

  std::vector<std::string> words = list;
  words.insert(words.end(), call->second.words.begin(), call->second.words.end());
  Outcome answer = RunProgram(words);
  ASSERT_EQ(answer.status, 0) << answer.err;
  EXPECT_TRUE(std::regex_match(answer.out, std::regex(call->second.output))) << answer.out;
}

INSTANTIATE_TEST_SUITE_P(Machines, PackageLinuxLibrary, ::testing::ValuesIn(EveryPackageAndRunner()),
                         [](const ::testing::TestParamInfo<PackageRunner> &i) {
                           return i.param.package + "_" + TestName(i.param.runner.folder);
                         });

// The package step takes shipped libraries only: from a build tree holding
// the native plugins, the native test builds against the user32 and AppKit
// stand-ins (in standin-plugins, and one of them put in an arm64 build's
// plugins), and one real DLL, the stand-in builds stay out and each library
// goes into its own plugin's package.
TEST(PackageStep, LeavesOutTestBuildsAndSortsByPlugin) {
  char tmpl[] = "/tmp/vh-builds-XXXXXX";
  std::string root = mkdtemp(tmpl);
  std::string native = kRoot + "/build/native";
  for (const char *dir : {"/native/plugins", "/native/standin-plugins", "/native/packaging",
                          "/arm64/plugins", "/win64/plugins"}) {
    fs::create_directories(root + dir);
  }
  for (const std::string &package : Packages()) {
    fs::copy_file(native + "/plugins/" + package + ".so", root + "/native/plugins/" + package + ".so");
  }
  fs::copy_file(native + "/standin-plugins/VHBrimtool3.so",
                root + "/native/standin-plugins/VHBrimtool3.so");
  fs::copy_file(native + "/standin-plugins/VHBrimtool3.so", root + "/arm64/plugins/VHBrimtool3.so");
  fs::copy_file(kRoot + "/build/win64/plugins/VHBrimtool3.dll", root + "/win64/plugins/VHBrimtool3.dll");
  fs::create_symlink(native + "/packaging/vh-help", root + "/native/packaging/vh-help");

  Outcome r = RunProgram({kRoot + "/packaging/package.sh", root, root + "/dist"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("leaving out " + root + "/arm64/plugins/VHBrimtool3.so: linked "
                       "against a stand-in"),
            std::string::npos)
      << r.out;
  std::set<std::string> libraries;
  for (const std::string &package : Packages()) {
    for (const auto &f : FilesUnder(root + "/dist/folder/" + package + ".xojo_plugin")) {
      if (f.find("/Build Resources/") != std::string::npos) libraries.insert(f);
    }
  }
  std::set<std::string> expected = {"VHBrimtool3/Build Resources/Windows x86-64/VHBrimtool3.dll"};
  for (const std::string &package : Packages()) {
    expected.insert(package + "/Build Resources/Linux x86-64/" + package + ".so");
  }
  EXPECT_EQ(libraries, expected);
  // The packages it could not fill are named, with what they lack.
  std::string missing;
  for (const PlatformFolder &p : kPlatforms) {
    if (std::string(p.folder) != "Linux x86-64") missing += (missing.empty() ? "" : ", ") + std::string(p.folder);
  }
  EXPECT_NE(r.out.find("MISSING: " + missing + " (no library built for it)"), std::string::npos) << r.out;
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
// the package's Linux x86-64 library.
std::map<std::string, std::vector<std::string>> ListedMembers(const std::string &package) {
  std::map<std::string, std::vector<std::string>> owners;
  std::string lib = PluginRoot(package) + "/Build Resources/Linux x86-64/" + package + ".so";
  if (!fs::exists(lib)) {
    ADD_FAILURE() << lib << " is not in the package";
    return owners;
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
  return owners;
}

class PackageHelp : public ::testing::TestWithParam<std::string> {};

// The member names of an owner's declaration lines, each with its lines, in
// the order of registration: one Help page each.
std::vector<std::pair<std::string, std::vector<std::string>>> ByName(const std::vector<std::string> &lines) {
  std::vector<std::pair<std::string, std::vector<std::string>>> names;
  for (const std::string &line : lines) {
    std::string name = line.substr(0, line.find_first_of("( "));
    auto it = std::find_if(names.begin(), names.end(), [&](const auto &n) { return n.first == name; });
    if (it == names.end()) {
      names.push_back({name, {line}});
    } else {
      it->second.push_back(line);
    }
  }
  return names;
}

// Each package's Help has a page for every module and class its plugin
// registers and for each of their member names, and for nothing else; the
// index links every module and class page, and each member page shows
// exactly the declaration lines registered for its name, in order.
TEST_P(PackageHelp, CoversExactlyItsPlugin) {
  AtExit cleanup;
  const std::string &package = GetParam();
  std::string help = PluginRoot(package) + "/IDE Resources/Help/";
  std::string index = vhtest::ReadFile(help + "index.html");
  ASSERT_FALSE(index.empty());
  auto listed = ListedMembers(package);
  ASSERT_FALSE(listed.empty());

  std::set<std::string> pages;
  for (const auto &e : fs::directory_iterator(help)) {
    std::string file = e.path().filename().string();
    if (file != "index.html" && e.path().extension() == ".html") pages.insert(e.path().stem().string());
  }
  std::set<std::string> owners, expected;
  for (const auto &[owner, lines] : listed) {
    owners.insert(owner);
    expected.insert(owner);
    for (const auto &[name, forms] : ByName(lines)) expected.insert(owner + "." + name);
  }
  EXPECT_EQ(pages, expected);

  std::set<std::string> linked;
  static const std::regex link("href=\"([^\"#:/]+)\\.html\"");  // the Help's own pages
  for (std::sregex_iterator it(index.begin(), index.end(), link), end; it != end; ++it) {
    linked.insert((*it)[1]);
  }
  EXPECT_EQ(linked, owners) << index;

  static const std::regex decl("<pre class=\"decl\">([^<]*)</pre>");
  for (const auto &[owner, lines] : listed) {
    for (const auto &[name, forms] : ByName(lines)) {
      std::string page = vhtest::ReadFile(help + owner + "." + name + ".html");
      std::vector<std::string> documented;
      for (std::sregex_iterator it(page.begin(), page.end(), decl), end; it != end; ++it) {
        documented.push_back(Unescape((*it)[1]));
      }
      EXPECT_EQ(documented, forms) << owner << "." << name;
    }
  }
}

// A browser renders each package's Help: the DOM it builds holds the link to
// every module and class of the plugin, and screenshots of the index and a
// member page are written.
TEST_P(PackageHelp, RendersInHeadlessChromium) {
  AtExit cleanup;
  const std::string &package = GetParam();
  std::string help = PluginRoot(package) + "/IDE Resources/Help/";
  auto listed = ListedMembers(package);
  ASSERT_FALSE(listed.empty());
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
  for (const auto &[owner, lines] : listed) {
    EXPECT_NE(dom.out.find("<a href=\"" + owner + ".html\">"), std::string::npos) << owner;
  }

  for (const std::string &page : {std::string("index"), listed.begin()->first}) {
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

// The version the root CMakeLists.txt gives the project.
std::string ProjectVersion() {
  std::smatch m;
  std::string cmake = vhtest::ReadFile(kRoot + "/CMakeLists.txt");
  if (!std::regex_search(cmake, m, std::regex("project\\(VHBrimtool VERSION ([0-9.]+)"))) return "";
  return m[1];
}

// The platform folders a package holds, as its Help names them: per
// operating system (Windows, macOS, Linux) its processors, in this order.
std::vector<std::string> PlatformsOf(const std::string &package) {
  std::set<std::string> folders;
  for (const auto &e : fs::directory_iterator(PluginRoot(package) + "/Build Resources")) {
    folders.insert(e.path().filename().string());
  }
  std::vector<std::string> labels;
  std::vector<std::vector<std::string>> processors;
  for (const PlatformFolder &p : kPlatforms) {
    if (!folders.erase(p.folder)) continue;
    if (labels.empty() || labels.back() != p.os) {
      labels.push_back(p.os);
      processors.push_back({});
    }
    // Named once where two folders hold one library (Mac x86, Mac Cocoa).
    auto &named = processors.back();
    if (std::find(named.begin(), named.end(), p.processors) == named.end()) named.push_back(p.processors);
  }
  EXPECT_TRUE(folders.empty()) << "a folder the Help cannot name: " << *folders.begin();
  for (size_t i = 0; i < labels.size(); ++i) {
    const auto &p = processors[i];
    for (size_t j = 0; j < p.size(); ++j) {
      labels[i] += (j == 0 ? " " : j + 1 == p.size() ? " and " : ", ") + p[j];
    }
  }
  return labels;
}

// The index shows the project's version and the date of the build, and
// links every registered member's page, overloads by their forms, under a
// search box; every module or class page has its Name | Parameters |
// Returns table of members and See also; every member page has See also,
// and each form on it its signature, sample code, the version that added it, and a
// compatibility line naming the operating systems and processors of
// exactly the package's folders, with what the member does: one line for
// every platform, or one per operating system; the threads that may call
// it; and its project types.
TEST_P(PackageHelp, EveryMemberHasItsTableExampleAndCompatibility) {
  AtExit cleanup;
  const std::string &package = GetParam();
  std::string help = PluginRoot(package) + "/IDE Resources/Help/";
  auto listed = ListedMembers(package);
  ASSERT_FALSE(listed.empty());
  std::string version = ProjectVersion();
  ASSERT_FALSE(version.empty());
  std::vector<std::string> platforms = PlatformsOf(package);
  std::string platformList;
  for (const auto &p : platforms) platformList += (platformList.empty() ? "" : "; ") + p;

  std::string index = vhtest::ReadFile(help + "index.html");
  EXPECT_TRUE(std::regex_search(index, std::regex("Version <b>" + version +
                                                  "</b>, built [0-9]{4}-[0-9]{2}-[0-9]{2}\\.")))
      << index;
  EXPECT_NE(index.find("<input type=\"search\" id=\"search\""), std::string::npos);
  size_t memberCount = 0;
  for (const auto &[owner, lines] : listed) {
    for (const auto &[name, forms] : ByName(lines)) {
      memberCount += forms.size();
      EXPECT_NE(index.find("<li><a href=\"" + owner + "." + name + ".html#"), std::string::npos)
          << "the member index lacks " << owner << "." << name;
    }
  }
  static const std::regex indexEntry("<li><a href=\"[^\"]+\\.html#([^\"]+)\">");
  std::set<std::string> anchors;
  size_t entries = 0;
  for (std::sregex_iterator it(index.begin(), index.end(), indexEntry), end; it != end; ++it) {
    ++entries;
    anchors.insert((*it)[1]);
  }
  EXPECT_EQ(entries, memberCount);
  EXPECT_EQ(anchors.size(), memberCount) << "two members share an anchor (overloads not told apart)";

  static const std::regex section("<section class=\"member\" id=\"([^\"]+)\">([\\s\\S]*?)</section>");
  static const std::regex compat("<p class=\"compat-line\">Platforms: ([^<]+?)\\. Project types: "
                                 "(Desktop, Console, Web|Desktop only [^<]*)\\.</p>");
  static const std::regex platformRow("<tr><th>([^<]+)</th><td>([^<]{3,}|[^<]*<[\\s\\S]*?)</td></tr>");
  for (const auto &[owner, lines] : listed) {
    std::string ownerPage = vhtest::ReadFile(help + owner + ".html");
    EXPECT_NE(ownerPage.find("<thead><tr><th>Name</th><th>Parameters</th><th>Returns</th>"), std::string::npos)
        << owner;
    EXPECT_NE(ownerPage.find("<h3>See also</h3>"), std::string::npos) << owner;
    size_t sections = 0;
    for (const auto &[name, forms] : ByName(lines)) {
      std::string page = vhtest::ReadFile(help + owner + "." + name + ".html");
      EXPECT_NE(page.find("<h3>See also</h3>"), std::string::npos) << owner << "." << name;
      for (std::sregex_iterator it(page.begin(), page.end(), section), end; it != end; ++it) {
        ++sections;
        std::string id = (*it)[1], body = (*it)[2];
        EXPECT_NE(body.find("<p class=\"signature\"><code>"), std::string::npos) << owner << "#" << id;
        EXPECT_TRUE(std::regex_search(body, std::regex("<h3>Sample code</h3>\n<pre class=\"example\">[^<]+</pre>")))
            << owner << "#" << id;
        EXPECT_TRUE(std::regex_search(body, std::regex("<p class=\"since\">Added in version [0-9]+\\.[0-9]+\\.[0-9]+ of " +
                                                       package + "\\.</p>")))
            << owner << "#" << id;
        std::smatch c;
        ASSERT_TRUE(std::regex_search(body, c, compat)) << owner << "#" << id;
        EXPECT_EQ(c[1].str(), platformList) << owner << "#" << id;
        std::set<std::string> rows;
        for (std::sregex_iterator r(body.begin(), body.end(), platformRow), e; r != e; ++r) {
          rows.insert((*r)[1]);
        }
        if (rows != std::set<std::string>{"Every platform"}) {
          EXPECT_EQ(rows, std::set<std::string>(platforms.begin(), platforms.end())) << owner << "#" << id;
        }
        EXPECT_NE(body.find("<p class=\"threads\">Threads: "), std::string::npos) << owner << "#" << id;
      }
    }
    EXPECT_EQ(sections, lines.size()) << owner;
  }
}

// Every page of the package's Help, laid out by headless Chromium at 1200
// and at 760 pixels wide, is no wider than the window: a copy of each page
// records the document's scroll width less its client width.
TEST_P(PackageHelp, NoPageScrollsSidewaysAt1200Or760Pixels) {
  AtExit cleanup;
  const std::string &package = GetParam();
  std::string help = PluginRoot(package) + "/IDE Resources/Help/";
  char tmpl[] = "/tmp/vh-width-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  fs::copy(help, dir + "/help");
  std::vector<std::string> pages;
  for (const auto &e : fs::directory_iterator(dir + "/help")) {
    if (e.path().extension() != ".html") continue;
    std::string text = vhtest::ReadFile(e.path().string());
    size_t body = text.rfind("</body>");
    ASSERT_NE(body, std::string::npos) << e.path();
    text.insert(body, "<script>document.body.setAttribute('data-overflow', String("
                      "document.documentElement.scrollWidth - document.documentElement.clientWidth));"
                      "</script>");
    std::ofstream(e.path(), std::ios::binary) << text;
    pages.push_back(e.path().string());
  }
  ASSERT_GE(pages.size(), 2u);
  for (int width : {1200, 760}) {
    for (const std::string &page : pages) {
      Outcome dom = RunProgram({"timeout", "120", "chromium", "--headless", "--no-sandbox",
                                "--disable-gpu", "--disable-background-networking",
                                "--disable-component-update", "--disable-sync", "--no-first-run",
                                "--user-data-dir=" + dir + "/profile",
                                "--window-size=" + std::to_string(width) + ",900", "--dump-dom",
                                "file://" + page});
      ASSERT_EQ(dom.status, 0) << dom.err;
      std::smatch m;
      ASSERT_TRUE(std::regex_search(dom.out, m, std::regex("data-overflow=\"(-?[0-9]+)\"")))
          << page << " at " << width;
      EXPECT_LE(std::stoi(m[1]), 0) << fs::path(page).filename() << " scrolls sideways by " << m[1]
                                    << " pixels at " << width << " pixels wide";
    }
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

INSTANTIATE_TEST_SUITE_P(Packages, PackageHelp, ::testing::ValuesIn(Packages()),
                         [](const ::testing::TestParamInfo<std::string> &i) { return i.param; });

}  // namespace
