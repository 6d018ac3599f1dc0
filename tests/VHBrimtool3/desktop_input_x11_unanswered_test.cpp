// VornhaldEvents in the library Linux ships, against X servers on loopback
// that never complete the connection's set-up (silent, garbage, cut short,
// huge and malformed) and an unreachable host: every method answers
// neutrally within a bounded time, and a second thread is not held long.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_x_server_x11.h"
#include "no_display_fixture_x11.h"

namespace vhtest {
namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Servers that never complete the set-up: every method answers neutrally
// within the bound (about two seconds for the first call, then the display
// is left alone for a few seconds and the calls answer at once). The upper
// bounds are loose: the machine is shared.
TEST_F(NoDisplay, ServersThatNeverCompleteTheSetUpCostOneBoundedWait) {
  std::vector<uint8_t> partial = setup_reply::Success();
  partial.resize(30);
  std::vector<uint8_t> huge(8 + 262140, 0xAB);
  huge[0] = 1;
  huge[2] = 11;
  huge[6] = huge[7] = 0xFF;
  struct Case {
    const char *what;
    std::vector<uint8_t> reply;
  } cases[] = {{"silent", {}},
               {"garbage", {'S', 'S', 'H', '-', '2', '.', '0', '\r', '\n', 0, 0, 0}},
               {"partial", partial},
               {"huge and malformed", huge}};
  // All alive at once, so each has a display of its own: a display that
  // made a call wait is left alone for a few seconds.
  std::vector<std::unique_ptr<FakeXServer>> servers;
  for (const Case &c : cases) {
    servers.push_back(std::make_unique<FakeXServer>(c.reply));
    FakeXServer &server = *servers.back();
    setenv("DISPLAY", server.Display().c_str(), 1);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(left(), 0) << c.what;
    EXPECT_LT(Since(start), 5.0) << c.what;
    start = Clock::now();
    ExpectNeutralAnswers();
    EXPECT_LT(Since(start), 1.0) << c.what << ": the display is not waited for again at once";
    EXPECT_EQ(server.Accepted(), 1) << c.what;
  }
}

TEST_F(NoDisplay, AnUnreachableHostCostsOneBoundedWait) {
  setenv("DISPLAY", "192.0.2.1:0", 1);  // TEST-NET-1 (RFC 5737)
  Clock::time_point start = Clock::now();
  ExpectNeutral();
  EXPECT_LT(Since(start), 5.0);
}

// While one thread waits on a silent server, another thread's call waits
// for it (the calls are made one at a time), but no longer than the bound.
TEST_F(NoDisplay, ASecondThreadIsNotHeldLongBySilentServer) {
  FakeXServer server;
  setenv("DISPLAY", server.Display().c_str(), 1);
  double firstSeconds = 0, secondSeconds = 0;
  RBBoolean first = 1, second = 1;
  std::thread a([&] {
    Clock::time_point start = Clock::now();
    first = left();
    firstSeconds = Since(start);
  });
  while (server.Accepted() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::thread b([&] {
    Clock::time_point start = Clock::now();
    second = right();
    secondSeconds = Since(start);
  });
  a.join();
  b.join();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  EXPECT_LT(firstSeconds, 5.0);
  EXPECT_LT(secondSeconds, 5.0);
  EXPECT_EQ(server.Accepted(), 1);
}

}  // namespace
}  // namespace vhtest
