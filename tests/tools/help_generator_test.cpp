// The Help generator refuses to write pages that drift from the code: a
// registered member without documentation and a documented member that its
// library does not register both stop it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "run_process.h"

namespace {

using vhtest::Outcome;

std::string FreshDir() {
  char tmpl[] = "/tmp/vh-help-XXXXXX";
  return mkdtemp(tmpl);
}

TEST(HelpGenerator, WritesIndexStylesheetAndAPagePerOwner) {
  std::string out = FreshDir();
  Outcome r = vhtest::RunProgram({VH_HELP_PATH, "--out", out, BRIMTOOL3_PATH});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char *page : {"index.html", "help.css", "VornhaldBitwiseModule.html", "VornhaldEvents.html"}) {
    EXPECT_FALSE(vhtest::ReadFile(out + "/" + page).empty()) << page;
  }
  std::system(("rm -rf " + out).c_str());
}

// Each member's compatibility names the package's platform folders, in the
// order Windows, macOS, Linux, each with what that member does on that
// platform family; a folder of no known family stops the run.
TEST(HelpGenerator, TellsWhatEachMemberDoesInEachFolderOfThePackage) {
  std::string pkg = FreshDir();
  for (const char *folder : {"Linux arm64", "Mac Universal", "Windows x86-64"}) {
    std::string dir = pkg + "/" + folder;
    std::system(("mkdir -p '" + dir + "'").c_str());
    std::ofstream(dir + "/VHBrimtool3.lib") << "x";
  }
  std::string out = FreshDir();
  Outcome r = vhtest::RunProgram({VH_HELP_PATH, "--out", out, "--package", pkg, BRIMTOOL3_PATH});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string page = vhtest::ReadFile(out + "/VornhaldEvents.html");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      page, m, std::regex("<section class=\"member\" id=\"GetMouse\">[\\s\\S]*?</section>")));
  std::string section = m[0];
  EXPECT_NE(section.find("Platforms: Windows x86-64, Mac Universal, Linux arm64. Project types: "
                         "Desktop only"),
            std::string::npos)
      << section;
  EXPECT_TRUE(std::regex_search(section, std::regex("<tr><th>Windows x86-64</th><td>user32: the client "
                                                    "coordinates of the foreground window")));
  EXPECT_TRUE(std::regex_search(section, std::regex("<tr><th>Mac Universal</th><td>AppKit: [^<]*key window")));
  EXPECT_TRUE(std::regex_search(section, std::regex("<tr><th>Linux arm64</th><td>X11: [^<]*focused")));
  // Module methods are console-safe; their overloads are told apart.
  std::string bits = vhtest::ReadFile(out + "/VornhaldBitwiseModule.html");
  EXPECT_NE(bits.find("Project types: Desktop, Console, Web."), std::string::npos);
  EXPECT_NE(bits.find("<section class=\"member\" id=\"BitSet-byte-offset-form\">"), std::string::npos);
  EXPECT_NE(bits.find("<section class=\"member\" id=\"BitSet-bit-number-form\">"), std::string::npos);

  std::system(("mkdir -p '" + pkg + "/Solaris' && touch '" + pkg + "/Solaris/VHBrimtool3.so'").c_str());
  std::string again = FreshDir();
  r = vhtest::RunProgram({VH_HELP_PATH, "--out", again, "--package", pkg, BRIMTOOL3_PATH});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vh-help: no platform family for the folder \"Solaris\"\n");
  std::system(("rm -rf " + pkg + " " + out + " " + again).c_str());
}

// The version on the index is the one the root CMakeLists.txt gives.
TEST(HelpGenerator, ShowsTheProjectVersion) {
  std::smatch m;
  std::string cmake = vhtest::ReadFile(VH_SOURCE_ROOT "/CMakeLists.txt");
  ASSERT_TRUE(std::regex_search(cmake, m, std::regex("project\\(VHBrimtool VERSION ([0-9.]+)")));
  Outcome v = vhtest::RunProgram({VH_HELP_PATH, "--version"});
  EXPECT_EQ(v.out, m[1].str() + "\n");
  std::string out = FreshDir();
  Outcome r = vhtest::RunProgram(
      {"env", "SOURCE_DATE_EPOCH=1700000000", VH_HELP_PATH, "--out", out, BRIMTOOL3_PATH});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(vhtest::ReadFile(out + "/index.html").find("Version <b>" + m[1].str() + "</b>, built 2023-11-14."),
            std::string::npos);
  std::system(("rm -rf " + out).c_str());
}

TEST(HelpGenerator, RefusesUndocumentedMembers) {
  std::string out = FreshDir();
  Outcome r = vhtest::RunProgram({VH_HELP_PATH, "--out", out, FIXTURE_PLUGIN_PATH});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("vh-help: tool_fixture_plugin registers ToolFixture, which has no "
                       "documentation\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("vh-help: ToolFixture: \"Echo(s as String) as String\" is registered but "
                       "not documented\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(vhtest::ReadFile(out + "/index.html").empty());
  std::system(("rm -rf " + out).c_str());
}

TEST(HelpGenerator, RefusesDocumentationOfMembersNoLongerRegistered) {
  std::string out = FreshDir();
  Outcome r = vhtest::RunProgram({VH_HELP_PATH, "--out", out, DRIFT_PLUGIN_PATH});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "vh-help: OSXDockTile: \"ShowsWindowApplicationBadge(owner as Window) as Boolean\" is "
            "documented but not registered\n"
            "vh-help: OSXDockTile: \"ShowsWindowApplicationBadge(owner as Window, assigns value as "
            "Boolean)\" is documented but not registered\n"
            "vh-help: OSXDockTile: \"Badge() as Integer\" is registered but not documented\n");
  std::system(("rm -rf " + out).c_str());
}

}  // namespace
