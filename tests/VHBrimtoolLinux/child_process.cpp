/*
 * Runs part of a test in a forked child and gives that child a network or /dev of its own, so that
 * what it sets up there ends with it. A test passes a body to RunInChild, and the body calls the
 * Enter functions before anything that depends on them, because unshare acts on the calling
 * process. The set-up helpers stop with ASSERT, which returns from the helper alone, so a caller
 * must check for fatal failures to stop as well. The descriptor readers go through /proc/self and
 * describe the process that calls them.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "brimtoollinux_fixture.h"

namespace vhtest {

void RunInChild(const std::function<void()> &body) {
  // Text still buffered at the fork would be copied into the child and printed by both processes.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  ASSERT_NE(pid, -1) << "fork failed";
  if (pid == 0) {
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit skips the exit handlers and static destructors inherited from the parent. HasFailure
    // also counts failures the test had recorded before the fork, as the child holds a copy of
    // them.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the child part of the test failed (its messages are above); wait status " << status;
}

bool CanMakeNamespaces() { return geteuid() == 0; }

void EnterNewNetworkNamespace() {
  ASSERT_EQ(unshare(CLONE_NEWNET), 0) << "unshare(CLONE_NEWNET) failed";
}

void Ip(const std::string &arguments) {
  const std::string command = "PATH=/usr/sbin:/sbin:/usr/bin:/bin ip " + arguments;
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

void EnterPrivateDev(const std::map<std::string, std::string> &files) {
  ASSERT_EQ(unshare(CLONE_NEWNS), 0) << "unshare(CLONE_NEWNS) failed";
  // Nothing mounted here may reach the machine's own mount tree.
  ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
  ASSERT_EQ(mount("tmpfs", "/dev", "tmpfs", 0, "size=64k,mode=0755"), 0);
  for (const auto &[name, contents] : files) {
    std::ofstream out("/dev/" + name, std::ios::binary);
    out << contents;
    ASSERT_TRUE(out.good()) << name;
  }
}

std::map<int, std::string> OpenDescriptors() {
  std::map<int, std::string> open;
  DIR *dir = opendir("/proc/self/fd");
  if (!dir) return open;
  // The directory stream has a descriptor too, which would otherwise appear in its own listing and
  // spoil comparisons.
  const int own = dirfd(dir);
  while (dirent *entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd == own) continue;
    char target[512] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    open[fd] = n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
  }
  closedir(dir);
  return open;
}

std::string DescriptorInfo(int fd, const std::string &field) {
  std::ifstream in("/proc/self/fdinfo/" + std::to_string(fd));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) {
      std::istringstream rest(line.substr(field.size() + 1));
      std::string value;
      rest >> value;
      return value;
    }
  }
  return "";
}

}  // namespace vhtest
