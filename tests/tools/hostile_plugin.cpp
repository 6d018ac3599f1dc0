// A plugin whose members end or hold the process they run in, each its own
// way: abort(), C++ exceptions nobody in the plugin catches, exit() and
// _exit(), a loop that never returns, unbounded recursion; threads that hold
// stdio's locks, or crash after their call returned or as the library is
// unloaded; a helper process that keeps standard output open; an unload
// routine that never returns; a closed standard output; a string handle the
// host never made; a pointer to a block's bytes kept and written through
// after its call; a chain of short-lived processes, each the orphan of the
// one before.
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "host.h"
#include "records.h"

namespace {

using host::Proc;

void Abort() { std::abort(); }
void Throw() { throw std::runtime_error("the plugin gave up"); }
void ThrowInt() { throw 42; }
void Exit(int32_t status) { std::exit(status); }
void QuickExit(int32_t status) { _exit(status); }
void Spin() {
  volatile unsigned long n = 0;
  for (;;) n = n + 1;
}
RBInteger Recurse(RBInteger depth) {
  if (depth < 0) return 0;  // never: the stack ends long before
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}

// A thread that takes a stream's lock and never gives it back; the call
// returns once the lock is taken.
std::atomic<bool> gLocked{false};
void *HoldLock(void *stream) {
  flockfile(static_cast<FILE *>(stream));
  gLocked.store(true);
  for (;;) pause();
}
int32_t Hold(FILE *stream) {
  gLocked.store(false);
  pthread_t thread;
  if (pthread_create(&thread, nullptr, &HoldLock, stream) != 0) return 0;
  while (!gLocked.load()) sched_yield();
  return 1;
}
int32_t HoldStdout() { return Hold(stdout); }
int32_t HoldStderr() { return Hold(stderr); }

// A thread that crashes `delay` microseconds after its call returned.
void *CrashLater(void *delay) {
  usleep(static_cast<useconds_t>(reinterpret_cast<uintptr_t>(delay)));
  raise(SIGSEGV);
  return nullptr;
}
int32_t CrashSoon(RBInteger delay) {
  pthread_t thread;
  pthread_create(&thread, nullptr, &CrashLater,
                 reinterpret_cast<void *>(static_cast<uintptr_t>(delay)));
  return 1;
}

// A thread that waits for the library's unloading (in memory the library
// does not own), lets the unloading go on once it runs, and crashes `delay`
// microseconds later: as the session ends, before or after it finished.
struct Wake {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
  bool go = false;
  std::atomic<bool> awake{false};
  useconds_t delay = 0;
};
Wake *gWake = nullptr;
void *CrashAfterUnloading(void *wake) {
  auto *w = static_cast<Wake *>(wake);
  pthread_mutex_lock(&w->mutex);
  while (!w->go) pthread_cond_wait(&w->cond, &w->mutex);
  pthread_mutex_unlock(&w->mutex);
  useconds_t delay = w->delay;
  w->awake.store(true);
  if (delay) usleep(delay);
  raise(SIGSEGV);  // or the return from usleep into the unloaded library faults
  return nullptr;
}
int32_t CrashAtUnload(RBInteger delay) {
  gWake = new Wake;
  gWake->delay = static_cast<useconds_t>(delay);
  pthread_t thread;
  pthread_create(&thread, nullptr, &CrashAfterUnloading, gWake);
  return 1;
}

// A helper (in a session of its own, if asked) that sleeps with the
// session's standard output open; its process id is the result.
RBInteger StartHelper(RBBoolean ownSession) {
  pid_t pid = fork();
  if (pid == 0) {
    if (ownSession) setsid();
    sleep(30);
    _exit(0);
  }
  return pid;
}

// A chain of `links` processes: each forks the next and ends at once, so
// every link after the first is an orphan when it ends (the first is the
// session's child, reaped here). With `wait`, the call returns once the last
// link has ended (each holds a pipe's writing end open until then);
// otherwise at once, while the chain goes on.
RBInteger ForkChain(RBInteger links, RBBoolean wait) {
  int ends[2];
  if (pipe(ends) != 0) return 0;
  const pid_t first = fork();
  if (first == 0) {
    close(ends[0]);
    for (RBInteger link = 1; link < links; ++link) {
      const pid_t next = fork();
      if (next != 0) _exit(next < 0 ? 1 : 0);
    }
    _exit(0);
  }
  close(ends[1]);
  if (first > 0) waitpid(first, nullptr, 0);
  char byte;
  while (wait) {
    const ssize_t n = read(ends[0], &byte, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  close(ends[0]);
  return first > 0 ? links : 0;
}

std::atomic<bool> gHangAtUnload{false};
void HangAtUnload() { gHangAtUnload.store(true); }
struct Unloading {
  ~Unloading() {
    while (gHangAtUnload.load()) {
    }
    if (gWake) {
      pthread_mutex_lock(&gWake->mutex);
      gWake->go = true;
      pthread_cond_signal(&gWake->cond);
      pthread_mutex_unlock(&gWake->mutex);
      while (!gWake->awake.load()) sched_yield();
    }
  }
} gUnloading;

int32_t CloseStdout() {
  close(1);
  return 7;
}

// A pointer to a block's bytes kept past the call that was given the block,
// and a later call that writes just before them through it.
uint8_t *gKept = nullptr;
void Keep(REALobject block) {
  auto convert = reinterpret_cast<void *(*)(REALobject)>(
      host::LoadObjectMethod(block, "Operator_Convert() As Ptr"));
  gKept = convert ? static_cast<uint8_t *>(convert(block)) : nullptr;
}
void Scribble() {
  if (gKept) gKept[-1] = 0;
}

char gNotAString[64];
REALstring ForgedString() { return reinterpret_cast<REALstring>(gNotAString); }

REALmethodDefinition gMethods[] = {
    {Proc(&Abort), nullptr, "Abort()", kModuleMethodFlags, 0, nullptr},
    {Proc(&Throw), nullptr, "Throw()", kModuleMethodFlags, 0, nullptr},
    {Proc(&ThrowInt), nullptr, "ThrowInt()", kModuleMethodFlags, 0, nullptr},
    {Proc(&Exit), nullptr, "Exit(status as Int32)", kModuleMethodFlags, 0, nullptr},
    {Proc(&QuickExit), nullptr, "QuickExit(status as Int32)", kModuleMethodFlags, 0, nullptr},
    {Proc(&Spin), nullptr, "Spin()", kModuleMethodFlags, 0, nullptr},
    {Proc(&Recurse), nullptr, "Recurse(depth as Integer) as Integer", kModuleMethodFlags, 0, nullptr},
    {Proc(&HoldStdout), nullptr, "HoldStdout() as Int32", kModuleMethodFlags, 0, nullptr},
    {Proc(&HoldStderr), nullptr, "HoldStderr() as Int32", kModuleMethodFlags, 0, nullptr},
    {Proc(&CrashAtUnload), nullptr, "CrashAtUnload(delay as Integer) as Int32", kModuleMethodFlags, 0, nullptr},
    {Proc(&CrashSoon), nullptr, "CrashSoon(delay as Integer) as Int32", kModuleMethodFlags, 0, nullptr},
    {Proc(&StartHelper), nullptr, "StartHelper(ownSession as Boolean) as Integer", kModuleMethodFlags, 0, nullptr},
    {Proc(&ForkChain), nullptr, "ForkChain(links as Integer, wait as Boolean) as Integer", kModuleMethodFlags, 0, nullptr},
    {Proc(&HangAtUnload), nullptr, "HangAtUnload()", kModuleMethodFlags, 0, nullptr},
    {Proc(&CloseStdout), nullptr, "CloseStdout() as Int32", kModuleMethodFlags, 0, nullptr},
    {Proc(&Keep), nullptr, "Keep(b as MemoryBlock)", kModuleMethodFlags, 0, nullptr},
    {Proc(&Scribble), nullptr, "Scribble()", kModuleMethodFlags, 0, nullptr},
    {Proc(&ForgedString), nullptr, "ForgedString() as String", kModuleMethodFlags, 0, nullptr},
};
REALmoduleDefinition gModule = host::ModuleRecord("Hostile", gMethods);

}  // namespace

void PluginEntry() { host::RegisterModule(&gModule); }
