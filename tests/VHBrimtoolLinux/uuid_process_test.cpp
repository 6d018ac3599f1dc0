// The UUID engine and the process it runs in: a forked child draws its own
// state, a library loaded again is the same library with its one descriptor.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "brimtoollinux_fixture.h"

namespace vhtest {
namespace {

constexpr int kForkCount = 200000;

TEST_F(BrimtoolLinux, AForkedChildNeverMakesAUuidOfItsParent) {
  const Uuid first = Make(uuid_);  // the parent's node, clock sequence and reading are drawn

  char path[] = "/tmp/vh-fork-uuids-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_NE(fd, -1);
  unlink(path);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Both sides make their UUIDs at the same time, the child's into the file.
    std::vector<Uuid> mine(kForkCount);
    for (Uuid &u : mine) u = Make(uuid_);
    const size_t bytes = mine.size() * sizeof(Uuid);
    _exit(write(fd, mine.data(), bytes) == static_cast<ssize_t>(bytes) ? 0 : 1);
  }
  std::vector<Uuid> parent(kForkCount);
  for (Uuid &u : parent) u = Make(uuid_);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  std::vector<Uuid> children(kForkCount);
  const size_t bytes = children.size() * sizeof(Uuid);
  ASSERT_EQ(pread(fd, children.data(), bytes, 0), static_cast<ssize_t>(bytes));
  close(fd);

  // The parent goes on with its own state; the child has a node of its own.
  EXPECT_EQ(parent.front().second & ~uint64_t{0xFFFF}, first.second & ~uint64_t{0xFFFF})
      << "the parent's node changed";
  EXPECT_NE(children.front().second & ~uint64_t{0xFFFF}, first.second & ~uint64_t{0xFFFF})
      << "the child kept its parent's node";
  parent.push_back(first);
  std::sort(parent.begin(), parent.end());
  std::sort(children.begin(), children.end());
  std::vector<Uuid> shared;
  std::set_intersection(parent.begin(), parent.end(), children.begin(), children.end(),
                        std::back_inserter(shared));
  EXPECT_EQ(shared.size(), 0u) << "UUIDs made by both parent and child";
}

// The fork handlers keep the library loaded: a host that unloads it and
// loads it again gets the same library back, with the engine's state (the
// same node) and its one descriptor of the random device, however often.
TEST_F(BrimtoolLinux, ReloadingGivesBackTheSameLibraryWithItsOneDescriptor) {
  auto devices = [] {
    int n = 0;
    for (const auto &[fd, target] : OpenDescriptors()) n += target == "/dev/urandom" ? 1 : 0;
    return n;
  };
  const int baseline = devices();
  const uint64_t node = Make(uuid_).second & ~uint64_t{0xFFFF};
  ASSERT_EQ(devices(), baseline + 1);
  for (int round = 0; round < 200; ++round) {
    Load();
    ASSERT_EQ(Make(uuid_).second & ~uint64_t{0xFFFF}, node) << "a new engine in round " << round;
    ASSERT_EQ(devices(), baseline + 1) << "round " << round;
  }
  plugin_.reset();
  EXPECT_EQ(devices(), baseline + 1);
}

}  // namespace
}  // namespace vhtest
