// Runs one body on several threads that all start at the same moment, so
// their first calls meet (an empty cache, the generator's first use).
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace vhtest {

// Calls body(0) ... body(threads - 1), each on a thread of its own, released
// together once all are running; returns when every one has finished.
inline void RunTogether(int threads, const std::function<void(int)> &body) {
  std::atomic<int> waiting{threads};
  std::vector<std::thread> running;
  running.reserve(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i) {
    running.emplace_back([&, i] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      body(i);
    });
  }
  for (auto &t : running) t.join();
}

}  // namespace vhtest
