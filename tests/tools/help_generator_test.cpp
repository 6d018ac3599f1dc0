// The Help generator refuses to write pages that drift from the code: a
// registered member without documentation and a documented member that its
// library does not register both stop it.
#include <gtest/gtest.h>

#include <cstdlib>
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
