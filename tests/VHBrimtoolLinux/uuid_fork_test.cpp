// fork() and the UUID engine: a child forked at any moment (while other
// threads of its parent are inside the engine) makes its first UUID at once,
// and never one of its parent's, also when parent and child have the same
// process id (each the first process of its own PID namespace).
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <thread>
#include <utility>

#include "brimtoollinux_fixture.h"

namespace vhtest {
namespace {

uint64_t Node(const Uuid &u) { return u.second & ~uint64_t{0xFFFF}; }

// A scratch file the children write their UUIDs into, each at its own offset.
class Scratch {
 public:
  Scratch() {
    char path[] = "/tmp/vh-fork-uuids-XXXXXX";
    fd_ = mkstemp(path);
    if (fd_ != -1) unlink(path);
  }
  ~Scratch() {
    if (fd_ != -1) close(fd_);
  }
  int fd() const { return fd_; }
  // In a child: writes `uuids` at slot `slot` and ends the child.
  [[noreturn]] void WriteAndExit(const std::vector<Uuid> &uuids, int slot) const {
    const size_t bytes = uuids.size() * sizeof(Uuid);
    const off_t at = static_cast<off_t>(bytes) * slot;
    _exit(pwrite(fd_, uuids.data(), bytes, at) == static_cast<ssize_t>(bytes) ? 0 : 1);
  }
  std::vector<Uuid> Read(size_t count, int slot) const {
    std::vector<Uuid> uuids(count);
    const size_t bytes = count * sizeof(Uuid);
    const off_t at = static_cast<off_t>(bytes) * slot;
    if (pread(fd_, uuids.data(), bytes, at) != static_cast<ssize_t>(bytes)) uuids.clear();
    return uuids;
  }

 private:
  int fd_ = -1;
};

// Waits for the child up to `seconds`; a child still running then is killed
// and counts as hung.
::testing::AssertionResult EndsWell(pid_t child, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done == -1) return ::testing::AssertionFailure() << "waitpid failed";
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return ::testing::AssertionFailure() << "the child hung";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "wait status " << status;
}

size_t Repeats(std::vector<Uuid> all) {
  std::sort(all.begin(), all.end());
  return all.size() - static_cast<size_t>(std::unique(all.begin(), all.end()) - all.begin());
}

TEST_F(BrimtoolLinux, ForksAmidThreadsMakingUuidsGiveChildrenThatWorkAndNeverRepeat) {
  constexpr int kThreads = 4;
  constexpr int kForks = 40;
  constexpr size_t kChildUuids = 2000;
  Scratch scratch;
  ASSERT_NE(scratch.fd(), -1);

  std::atomic<bool> stop{false};
  std::vector<std::vector<Uuid>> made(kThreads);
  std::vector<std::thread> storm;
  for (int t = 0; t < kThreads; ++t) {
    storm.emplace_back([&, t] {
      while (!stop.load(std::memory_order_relaxed)) made[static_cast<size_t>(t)].push_back(Make(uuid_));
    });
  }
  std::fflush(stdout);
  std::fflush(stderr);
  int ended = 0;
  for (int f = 0; f < kForks; ++f) {
    std::this_thread::sleep_for(std::chrono::microseconds(200 + 37 * f));
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      std::vector<Uuid> mine(kChildUuids);
      for (Uuid &u : mine) u = Make(uuid_);
      scratch.WriteAndExit(mine, f);
    }
    const ::testing::AssertionResult result = EndsWell(child, 10);
    EXPECT_TRUE(result) << "fork " << f;
    ended += result ? 1 : 0;
  }
  stop = true;
  for (auto &t : storm) t.join();
  ASSERT_EQ(ended, kForks);

  std::vector<Uuid> all;
  std::set<uint64_t> parentNodes;
  for (const auto &mine : made) {
    for (const Uuid &u : mine) parentNodes.insert(Node(u));
    all.insert(all.end(), mine.begin(), mine.end());
  }
  std::set<uint64_t> childNodes;
  for (int f = 0; f < kForks; ++f) {
    const std::vector<Uuid> child = scratch.Read(kChildUuids, f);
    ASSERT_EQ(child.size(), kChildUuids);
    childNodes.insert(Node(child.front()));
    EXPECT_EQ(parentNodes.count(Node(child.front())), 0u) << "child " << f << " kept its parent's node";
    all.insert(all.end(), child.begin(), child.end());
  }
  EXPECT_EQ(childNodes.size(), size_t{kForks}) << "each child draws a node of its own";
  EXPECT_EQ(Repeats(all), 0u);
}

TEST_F(BrimtoolLinux, AChildWithItsParentsProcessIdStillDrawsItsOwnNodeAndSequence) {
  if (!CanMakeNamespaces()) GTEST_SKIP() << "needs root for PID namespaces";
  constexpr size_t kEach = 200000;
  // The parent: the first process of a new PID namespace (process id 1).
  RunInChild([&] {
    ASSERT_EQ(unshare(CLONE_NEWPID), 0) << "unshare(CLONE_NEWPID) failed";
    RunInChild([&] {
      ASSERT_EQ(getpid(), 1);
      const Uuid first = Make(uuid_);
      Scratch scratch;
      ASSERT_NE(scratch.fd(), -1);
      // The child: the first process of a PID namespace of its own, so
      // process id 1 as well; both make their UUIDs at the same time.
      ASSERT_EQ(unshare(CLONE_NEWPID), 0) << "unshare(CLONE_NEWPID) failed";
      std::fflush(stdout);
      std::fflush(stderr);
      const pid_t child = fork();
      ASSERT_NE(child, -1);
      if (child == 0) {
        if (getpid() != 1) _exit(2);
        std::vector<Uuid> mine(kEach);
        for (Uuid &u : mine) u = Make(uuid_);
        scratch.WriteAndExit(mine, 0);
      }
      std::vector<Uuid> parent(kEach);
      for (Uuid &u : parent) u = Make(uuid_);
      ASSERT_TRUE(EndsWell(child, 60));
      std::vector<Uuid> children = scratch.Read(kEach, 0);
      ASSERT_EQ(children.size(), kEach);
      EXPECT_EQ(Node(parent.front()), Node(first)) << "the parent's node changed";
      EXPECT_NE(Node(children.front()), Node(first)) << "the child kept its parent's node";
      parent.push_back(first);
      parent.insert(parent.end(), children.begin(), children.end());
      EXPECT_EQ(Repeats(parent), 0u);
    });
  });
}

// Every load registers the engine's fork handlers; an unloaded copy's must
// never be called (glibc forgets them with the library; on macOS the library
// stays mapped once they are registered).
TEST_F(BrimtoolLinux, ForksAfterUnloadsAndReloadsCallNoHandlerOfAGoneCopy) {
  for (int round = 0; round < 20; ++round) {
    Load();
    Make(uuid_);
  }
  const Uuid parent = Make(uuid_);
  Scratch scratch;
  ASSERT_NE(scratch.fd(), -1);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) scratch.WriteAndExit({Make(uuid_)}, 0);
  ASSERT_TRUE(EndsWell(child, 10));
  const std::vector<Uuid> made = scratch.Read(1, 0);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_NE(Node(made.front()), Node(parent));
}

}  // namespace
}  // namespace vhtest
