// The plugins that register fork handlers, loaded and unloaded with dlopen
// and dlclose while other threads fork: a fork never runs a handler whose
// code is gone, and the library stays loaded once it has registered them.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ostream>

namespace {

// What the racing process tells by its exit status.
constexpr int kCannotLoad = 2;
constexpr int kUnloaded = 3;

constexpr int kForkingThreads = 4;
constexpr int kRounds = 500;

std::atomic<bool> gStop{false};
std::atomic<long> gForks{0};

void *ForkWithoutPause(void *) {
  while (!gStop.load()) {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    if (child > 0) waitpid(child, nullptr, 0);
    gForks.fetch_add(1);
  }
  return nullptr;
}

// In the racing process: `kRounds` times the library is loaded, a fork
// completes, and the library is unloaded, while the threads fork on; then
// the library must still be loaded.
[[noreturn]] void Race(const char *path) {
  pthread_t threads[kForkingThreads];
  for (pthread_t &thread : threads) pthread_create(&thread, nullptr, &ForkWithoutPause, nullptr);
  int status = 0;
  for (int round = 0; round < kRounds && status == 0; ++round) {
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      status = kCannotLoad;
      break;
    }
    const long forks = gForks.load();
    while (gForks.load() == forks) sched_yield();
    dlclose(library);
  }
  gStop.store(true);
  for (pthread_t &thread : threads) pthread_join(thread, nullptr);
  if (status == 0 && !dlopen(path, RTLD_NOW | RTLD_NOLOAD)) status = kUnloaded;
  _exit(status);
}

struct Library {
  const char *name;
  const char *path;
};

void PrintTo(const Library &library, std::ostream *os) { *os << library.name; }

class ForkBesideUnload : public ::testing::TestWithParam<Library> {};

TEST_P(ForkBesideUnload, RunsNoHandlerOfAGoneLibraryAndKeepsTheLibraryLoaded) {
  std::fflush(nullptr);
  const pid_t racer = fork();
  ASSERT_NE(racer, -1);
  if (racer == 0) Race(GetParam().path);
  // A hang (a fork waiting on a lock of an unloaded copy) is killed after 30 s.
  int status = 0;
  bool hung = true;
  for (int waited = 0; waited < 3000; ++waited) {
    if (waitpid(racer, &status, WNOHANG) == racer) {
      hung = false;
      break;
    }
    const timespec tick{0, 10 * 1000 * 1000};
    nanosleep(&tick, nullptr);
  }
  if (hung) {
    kill(racer, SIGKILL);
    waitpid(racer, &status, 0);
  }
  ASSERT_FALSE(hung) << "still running after 30 s";
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  ASSERT_NE(WEXITSTATUS(status), kCannotLoad) << "cannot load " << GetParam().path;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the library was unloaded";
}

// The UUID engine's handlers, and those of VornhaldEvents' X11 connection
// (registered at load, whether or not there is a display).
INSTANTIATE_TEST_SUITE_P(Plugins, ForkBesideUnload,
                         ::testing::Values(Library{"VHBrimtoolLinux", BRIMTOOLLINUX_PATH},
                                           Library{"VHBrimtool3", BRIMTOOL3_PATH}),
                         [](const ::testing::TestParamInfo<Library> &p) { return p.param.name; });

}  // namespace
