// The Help generator refuses to write pages that drift from the code: a
// registered member without documentation and a documented member that its
// library does not register both stop it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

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

// A package's folders, each a library of `deliverable`.
std::string PackageWith(const std::vector<std::string> &folders, const std::string &deliverable) {
  std::string pkg = FreshDir();
  for (const auto &folder : folders) {
    std::string dir = pkg + "/" + folder;
    std::system(("mkdir -p '" + dir + "'").c_str());
    std::ofstream(dir + "/" + deliverable + ".lib") << "x";
  }
  return pkg;
}

std::string Section(const std::string &page, const std::string &id) {
  std::smatch m;
  std::regex_search(page, m, std::regex("<section class=\"member\" id=\"" + id + "\">[\\s\\S]*?</section>"));
  return m.empty() ? std::string() : m[0].str();
}

// The package's folders are named as people name them, one operating
// system each with its processors; a member that does the same everywhere
// has one line, one that differs a line per operating system; a folder the
// table does not know stops the run.
TEST(HelpGenerator, NamesOperatingSystemsAndGivesOneLineWhereTheMemberIsTheSame) {
  std::string pkg = PackageWith({"Windows", "Windows x86-64", "Windows arm64", "Mac Universal", "Linux X86",
                                 "Linux x86-64", "Linux ARM", "Linux arm64"},
                                "VHBrimtool3");
  std::string out = FreshDir();
  Outcome r = vhtest::RunProgram({VH_HELP_PATH, "--out", out, "--package", pkg, BRIMTOOL3_PATH});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string section = Section(vhtest::ReadFile(out + "/VornhaldEvents.GetMouse.html"), "GetMouse");
  EXPECT_NE(section.find("Platforms: Windows x86, x86-64 and arm64; macOS Intel and Apple silicon; "
                         "Linux x86, x86-64, ARM and arm64. Project types: Desktop only"),
            std::string::npos)
      << section;
  EXPECT_TRUE(std::regex_search(section, std::regex("<tr><th>Windows x86, x86-64 and arm64</th><td>user32: "
                                                    "the client coordinates of the foreground window")));
  EXPECT_TRUE(std::regex_search(section, std::regex("<tr><th>macOS Intel and Apple silicon</th><td>AppKit: [^<]*key window")));
  EXPECT_TRUE(std::regex_search(section, std::regex("<tr><th>Linux x86, x86-64, ARM and arm64</th><td>X11: [^<]*focused")));
  std::string bits = vhtest::ReadFile(out + "/VornhaldBitwiseModule.html");
  std::string bitSet = vhtest::ReadFile(out + "/VornhaldBitwiseModule.BitSet.html");
  std::string hiWord = Section(vhtest::ReadFile(out + "/VornhaldBitwiseModule.HiWord.html"), "HiWord");
  EXPECT_NE(hiWord.find("<tr><th>Every platform</th><td>the same code"), std::string::npos) << hiWord;
  EXPECT_EQ(hiWord.find("<tr><th>Windows"), std::string::npos) << hiWord;
  // Module methods are console-safe; their overloads are told apart.
  EXPECT_NE(bitSet.find("Project types: Desktop, Console, Web."), std::string::npos);
  EXPECT_NE(bitSet.find("<section class=\"member\" id=\"BitSet-byte-offset-form\">"), std::string::npos);
  EXPECT_NE(bitSet.find("<section class=\"member\" id=\"BitSet-bit-number-form\">"), std::string::npos);
  // The bit numbering is the first thing on the module's page.
  EXPECT_TRUE(std::regex_search(bits, std::regex("</header>\n<p class=\"warning\"><b>Bit numbering:</b> bit 0 is "
                                                 "the <b>most</b> significant bit of a byte \\(value <code>&amp;h80")));

  std::system(("mkdir -p '" + pkg + "/Solaris' && touch '" + pkg + "/Solaris/VHBrimtool3.so'").c_str());
  std::string again = FreshDir();
  r = vhtest::RunProgram({VH_HELP_PATH, "--out", again, "--package", pkg, BRIMTOOL3_PATH});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vh-help: no platform family for the folder \"Solaris\"\n");
  std::system(("rm -rf " + pkg + " " + out + " " + again).c_str());
}

// Every member name has a page in the form of Xojo's Language Reference:
// the signature as Xojo code writes it, made from the registered line (the
// extended block as the value called on, "As" and the Xojo type names), a
// parameter table without the extended block, which is said once, then
// notes, sample code, compatibility with the version that added the form,
// the registered declaration, and See also.
TEST(HelpGenerator, WritesAPagePerMemberInTheLanguageReferenceForm) {
  std::string out = FreshDir();
  Outcome r = vhtest::RunProgram({VH_HELP_PATH, "--out", out, BRIMTOOL3_PATH, BRIMTOOLLINUX_PATH, BRIMTOOL5_PATH});
  ASSERT_EQ(r.status, 0) << r.err;
  struct Case {
    const char *page, *id, *signature;
    int parameterRows;
    const char *extends, *since;
  } cases[] = {
      {"VornhaldBitwiseModule.BitSet", "BitSet-bit-number-form", "MemoryBlock.BitSet(bit As Integer)", 1,
       "MemoryBlock", "1.0.0"},
      {"VornhaldBitwiseModule.CopyBitsTo", "CopyBitsTo",
       "MemoryBlock.CopyBitsTo(srcByteOffset As Integer, srcBitOffset As Integer, dest As MemoryBlock, "
       "dstByteOffset As Integer, dstBitOffset As Integer, bitCount As Integer)",
       6, "MemoryBlock", "1.0.0"},
      {"VornhaldGUIDUtilities.GenerateGUID", "GenerateGUID",
       "VornhaldGUIDUtilities.GenerateGUID(formated As Boolean) As String", 1, nullptr, "1.0.0"},
      {"VornhaldEvents.GetMouse", "GetMouse", "VornhaldEvents.GetMouse As Point", 0, nullptr, "1.0.0"},
      {"OSXDockTile.Label", "Label", "OSXDockTile.Label As String", 0, nullptr, "1.0.0"},
      {"OSXDockTile.ShowsWindowApplicationBadge", "ShowsWindowApplicationBadge-desktopwindow-assigning-form",
       "OSXDockTile.ShowsWindowApplicationBadge(owner As DesktopWindow, Assigns value As Boolean)", 2,
       nullptr, "1.1.0"},
      {"OSXDockTile.ShowsWindowApplicationBadge", "ShowsWindowApplicationBadge-window-read-form",
       "OSXDockTile.ShowsWindowApplicationBadge(owner As Window) As Boolean", 1, nullptr, "1.0.0"},
  };
  for (const Case &c : cases) {
    std::string page = vhtest::ReadFile(out + "/" + c.page + ".html");
    std::string section = Section(page, c.id);
    ASSERT_FALSE(section.empty()) << c.page << "#" << c.id;
    EXPECT_NE(section.find("<p class=\"signature\"><code>" + std::string(c.signature) + "</code></p>"),
              std::string::npos)
        << section;
    std::smatch rows;
    std::string table = std::regex_search(section, rows, std::regex("<table class=\"params\">[\\s\\S]*?</table>"))
                            ? rows[0].str()
                            : "";
    static const std::regex row("<tr><td>");
    std::ptrdiff_t count = std::distance(std::sregex_iterator(table.begin(), table.end(), row),
                                         std::sregex_iterator());
    EXPECT_EQ(count, c.parameterRows) << c.page << "#" << c.id << "\n" << table;
    EXPECT_EQ(section.find("Extends <code>") != std::string::npos, c.extends != nullptr) << section;
    if (c.extends) {
      EXPECT_NE(section.find("Extends <code>" + std::string(c.extends) + "</code>"), std::string::npos);
      EXPECT_EQ(table.find("<code>data</code>"), std::string::npos) << "the extended block is a parameter";
    }
    EXPECT_TRUE(std::regex_search(section, std::regex("<h3>Notes</h3>[\\s\\S]*<h3>Sample code</h3>\n<pre class=\"example\">"
                                                      "[\\s\\S]*<h3>Compatibility</h3>[\\s\\S]*Added in version " +
                                                      std::string(c.since) + " of ")))
        << section;
    EXPECT_NE(section.find("Registered declaration"), std::string::npos);
    EXPECT_NE(page.find("<h3>See also</h3>"), std::string::npos) << c.page;
  }
  // The typo of the registered parameter name is kept and said once.
  std::string guid = vhtest::ReadFile(out + "/VornhaldGUIDUtilities.GenerateGUID.html");
  EXPECT_NE(guid.find("registered name is spelled <code>formated</code>"), std::string::npos);
  std::system(("rm -rf " + out).c_str());
}

// Which threads may call a member, per platform, and only claims true on
// every platform named: GetMouse and the Dock tile are the main thread's on
// macOS only.
TEST(HelpGenerator, SaysWhichThreadsMayCallEachMemberOnWhichPlatform) {
  struct Case {
    const char *plugin, *page, *member, *threads;
  } cases[] = {
      {BRIMTOOL3_PATH, "VornhaldEvents", "GetMouse",
       "Threads: macOS Intel and Apple silicon: the main thread only; on any other thread it raises "
       "<code>ThreadAccessingUIException</code> and gives Nil. Windows x86-64; Linux x86-64: any thread."},
      {BRIMTOOL3_PATH, "VornhaldEvents", "SetMouse", "Threads: may be called from any thread."},
      {BRIMTOOL5_PATH, "OSXDockTile", "Label",
       "Threads: macOS Intel and Apple silicon: the main thread only; on any other thread it raises "
       "<code>ThreadAccessingUIException</code> and reads \"\" or, assigned, changes nothing. Windows "
       "x86-64; Linux x86-64: any thread."},
  };
  for (const Case &c : cases) {
    std::string deliverable = std::string(c.plugin).substr(std::string(c.plugin).find_last_of('/') + 1);
    deliverable = deliverable.substr(0, deliverable.find('.'));
    std::string pkg = PackageWith({"Windows x86-64", "Mac Universal", "Linux x86-64"}, deliverable);
    std::string out = FreshDir();
    Outcome r = vhtest::RunProgram({VH_HELP_PATH, "--out", out, "--package", pkg, c.plugin});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string section = Section(vhtest::ReadFile(out + "/" + c.page + "." + c.member + ".html"), c.member);
    EXPECT_NE(section.find("<p class=\"threads\">" + std::string(c.threads) + "</p>"), std::string::npos)
        << section;
    std::system(("rm -rf " + pkg + " " + out).c_str());
  }
}

// The index says the oldest Xojo the package needs and why: the folders
// (Mac Universal since 2018r3, with where that is stated; Linux arm64, which
// current releases read, a target older releases pass over) and
// DesktopWindow (2021r3); VHBrimtool5 is marked macOS only.
TEST(HelpGenerator, TellsTheOldestXojoEachPackageNeedsAndWhy) {
  struct Case {
    const char *plugin, *deliverable, *needs;
  } cases[] = {
      {BRIMTOOL3_PATH, "VHBrimtool3",
       "Needs Xojo <b>2018r3</b> or later. The libraries announce plugin version 13; Xojo reads the "
       "Mac Universal folder since 2018r3 (Plugin SDK page &quot;Plugin Package&quot;: &quot;new to "
       "2018r3&quot;). Linux arm64 libraries are used by current Xojo releases (no public source "
       "gives a first release); releases that do not build for Linux arm64 pass over them."},
      {BRIMTOOL5_PATH, "VHBrimtool5",
       "Needs Xojo <b>2021r3</b> or later. The libraries announce plugin version 13; "
       "<code>DesktopWindow</code>, which the declarations of "
       "OSXDockTile.ShowsWindowApplicationBadge name, exists since Xojo 2021r3 (<a "
       "href=\"https://documentation.xojo.com/versions/2022r3/resources/api_2_guidelines.html\">Xojo's "
       "API 2 guidelines</a>); Xojo reads the Mac Universal folder since 2018r3 (Plugin SDK page "
       "&quot;Plugin Package&quot;: &quot;new to 2018r3&quot;)."},
  };
  for (const Case &c : cases) {
    std::string pkg = PackageWith({"Windows", "Mac Universal", "Linux arm64"}, c.deliverable);
    std::string out = FreshDir();
    Outcome r = vhtest::RunProgram({VH_HELP_PATH, "--out", out, "--package", pkg, c.plugin});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string index = vhtest::ReadFile(out + "/index.html");
    EXPECT_NE(index.find(c.needs), std::string::npos) << index;
    std::system(("rm -rf " + pkg + " " + out).c_str());
  }
}

// Every example of every package calls the members as they are registered
// (vh-help refuses to write pages otherwise), and the Dock tile's index entry
// says it works on macOS only.
TEST(HelpGenerator, EveryExampleOfEveryPackageMatchesTheRegisteredDeclarations) {
  std::string out = FreshDir();
  Outcome r = vhtest::RunProgram({VH_HELP_PATH, "--out", out, BRIMTOOL3_PATH, BRIMTOOLLINUX_PATH, BRIMTOOL5_PATH});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(vhtest::ReadFile(out + "/index.html")
                .find("<b>macOS only</b>: registered on the other platforms so cross-platform projects "
                      "compile, where it does nothing."),
            std::string::npos);
  std::system(("rm -rf " + out).c_str());
}

// The README's samples compile in Xojo 2018r3 against the three plugins;
// a deliberately broken sample (a name that exists nowhere, Var, which came
// with 2019r2) is refused with each fault named.
TEST(HelpGenerator, ChecksTheReadmeSamplesAndRefusesABrokenOne) {
  Outcome r = vhtest::RunProgram({VH_HELP_PATH, "--check-examples", VH_SOURCE_ROOT "/README.md", "--oldest",
                                  "2018r3", BRIMTOOL3_PATH, BRIMTOOLLINUX_PATH, BRIMTOOL5_PATH});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  std::string dir = FreshDir();
  std::ofstream(dir + "/broken.md") << "Text.\n\n```xojo\nDim mb As New MemoryBlock(1)\nmb.BitSet(0)\n```\n\n"
                                       "```xojo\nVar n As Integer = 1\nIf VornhaldEvents.LeftButtonIsDown Then "
                                       "StartDragging\n```\n";
  r = vhtest::RunProgram({VH_HELP_PATH, "--check-examples", dir + "/broken.md", "--oldest", "2018r3", BRIMTOOL3_PATH});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "vh-help: " + dir + "/broken.md, block 2: uses Var, which came with Xojo 2019r2 (Xojo's API 2 "
            "guidelines, https://documentation.xojo.com/versions/2022r3/resources/api_2_guidelines.html); the "
            "package needs only Xojo 2018r3\n"
            "vh-help: " + dir + "/broken.md, block 2: uses StartDragging, which it does not declare and which is "
            "neither registered nor a Xojo built-in\n");
  std::system(("rm -rf " + dir).c_str());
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
            "vh-help: OSXDockTile: \"ShowsWindowApplicationBadge(owner as DesktopWindow) as Boolean\" "
            "is documented but not registered\n"
            "vh-help: OSXDockTile: \"ShowsWindowApplicationBadge(owner as DesktopWindow, assigns value "
            "as Boolean)\" is documented but not registered\n"
            "vh-help: OSXDockTile: \"ShowsWindowApplicationBadge(owner as Window) as Boolean\" is "
            "documented but not registered\n"
            "vh-help: OSXDockTile: \"ShowsWindowApplicationBadge(owner as Window, assigns value as "
            "Boolean)\" is documented but not registered\n"
            "vh-help: OSXDockTile: \"Badge() as Integer\" is registered but not documented\n");
  std::system(("rm -rf " + out).c_str());
}

}  // namespace
