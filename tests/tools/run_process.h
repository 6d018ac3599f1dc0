// Runs a program with arguments and standard input, and collects its exit
// status, standard output and standard error. A program still running after
// a generous limit is killed, so that a hang fails a test instead of
// stopping the suite.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace vhtest {

struct Outcome {
  int status = -1;  // exit code; 128 + signal when killed by one
  bool killed = false;  // still running at the limit, and killed then
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of a program's output, without their line ends.
inline std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline Outcome RunProgram(const std::vector<std::string> &argv, const std::string &input = "",
                          int limitSeconds = 120) {
  char dir[] = "/tmp/vh-run-XXXXXX";
  Outcome outcome;
  if (!mkdtemp(dir)) return outcome;
  std::string in = std::string(dir) + "/in", out = std::string(dir) + "/out",
              err = std::string(dir) + "/err";
  std::ofstream(in, std::ios::binary) << input;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char *> args;
  for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    timespec tick{0, 10 * 1000 * 1000};
    for (long waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
      if (waited >= limitSeconds * 1000L) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        outcome.killed = true;
        break;
      }
      nanosleep(&tick, nullptr);
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = ReadFile(out);
  outcome.err = ReadFile(err);
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(err.c_str());
  rmdir(dir);
  return outcome;
}

}  // namespace vhtest
