// VHBrimtool5 in the command-line host: the library this build made, loaded
// by xojo-host as the Xojo host loads it, with Label assigned and read back
// through the AppKit stand-in the library brings along.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string RunHost(const std::string &input, int *status) {
  char path[] = "/tmp/vh-brimtool5-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "";
  std::ofstream(path) << input;
  // The host loads GCC's Objective-C runtime with the plugin; in a sanitizer
  // build its leak checker is told what that runtime keeps for good.
  std::string command = std::string("LSAN_OPTIONS=\"${LSAN_OPTIONS:-suppressions=") +
                        LSAN_SUPPRESSIONS + "}\" '" + XOJO_HOST_PATH + "' -i '" + BRIMTOOL5_PATH +
                        "' < " + path + " 2>&1";
  std::string out;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    *status = pclose(pipe);
  }
  std::remove(path);
  return out;
}

TEST(Brimtool5CommandLineHost, LabelIsAssignedAndReadBack) {
  int status = -1;
  std::string out = RunHost(
      "OSXDockTile.Label\n"
      "OSXDockTile.Label = 3\n"
      "OSXDockTile.Label\n"
      "OSXDockTile.Label = \xE6\x9C\xAA\xE8\xAA\xAD\n"
      "OSXDockTile.Label\n",
      &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("$1 = \"\" (nil)"), std::string::npos) << out;
  EXPECT_NE(out.find("= \"3\" (UTF-8)"), std::string::npos) << out;
  EXPECT_NE(out.find("= \"\xE6\x9C\xAA\xE8\xAA\xAD\" (UTF-8)"), std::string::npos) << out;
}

}  // namespace
