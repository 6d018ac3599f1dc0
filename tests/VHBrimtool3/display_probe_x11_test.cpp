// The display probe against servers on loopback that answer the set-up
// exchange well, refuse it, answer garbage, stop half-way, send a huge
// reply, or never answer; and display names it reads or leaves to Xlib.
#include <gtest/gtest.h>

#include <chrono>

#include "display_probe_x11.h"
#include "fake_x_server_x11.h"

namespace vhtest {
namespace {

using display_probe::Answer;
using display_probe::Probe;
using Clock = std::chrono::steady_clock;

const char *Text(Answer a) {
  switch (a) {
    case Answer::kAnswered: return "answered";
    case Answer::kNoServer: return "no server";
    case Answer::kNoAnswer: return "no answer";
    case Answer::kUnknownName: return "unknown name";
  }
  return "?";
}

std::vector<uint8_t> Cut(std::vector<uint8_t> b, size_t size) {
  b.resize(size);
  return b;
}

TEST(DisplayProbe, TellsAnsweringServersFromTheRest) {
  std::vector<uint8_t> hugeClaim(8, 0);
  hugeClaim[0] = 1;
  setup_reply::Put16(hugeClaim, 2, 11);
  setup_reply::Put16(hugeClaim, 6, 0xFFFF);  // 256 KiB announced, none sent
  std::vector<uint8_t> twoScreensClaimed = setup_reply::Success(1);
  twoScreensClaimed[28] = 2;
  std::vector<uint8_t> wrongVersion = setup_reply::Success();
  wrongVersion[2] = 10;
  struct Case {
    const char *what;
    std::vector<uint8_t> reply;
    Answer expected;
  } cases[] = {
      {"success", setup_reply::Success(), Answer::kAnswered},
      {"success with three screens", setup_reply::Success(3), Answer::kAnswered},
      {"success padded to about 256 KiB", setup_reply::Success(1, 262140 - 168),
       Answer::kAnswered},
      {"failed (no authorisation)", setup_reply::Refusal(0, "No protocol specified\n"),
       Answer::kAnswered},
      {"authenticate", setup_reply::Refusal(2, "more please"), Answer::kAnswered},
      {"silent", {}, Answer::kNoAnswer},
      {"garbage", {'H', 'T', 'T', 'P', '/', '1', '.', '1', ' ', '4', '0', '0'},
       Answer::kNoAnswer},
      {"a header only", Cut(setup_reply::Success(), 8), Answer::kNoAnswer},
      {"cut in the middle", Cut(setup_reply::Success(), 60), Answer::kNoAnswer},
      {"a huge length announced, nothing after", hugeClaim, Answer::kNoAnswer},
      {"a huge reply of zeros (no screen)", [&] {
         auto b = hugeClaim;
         b.resize(8 + 262140, 0);
         return b;
       }(), Answer::kNoAnswer},
      {"more screens claimed than sent", twoScreensClaimed, Answer::kNoAnswer},
      {"another protocol version", wrongVersion, Answer::kNoAnswer},
      {"a failure whose reason overruns", [] {
         auto b = setup_reply::Refusal(0, "abc");
         b[1] = 200;
         return b;
       }(), Answer::kNoAnswer},
  };
  for (const Case &c : cases) {
    FakeXServer server(c.reply);
    Clock::time_point start = Clock::now();
    Answer a = Probe(server.Display().c_str(), 500);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_STREQ(Text(a), Text(c.expected)) << c.what;
    EXPECT_LT(seconds, 3.0) << c.what;  // the deadline is half a second
  }
}

TEST(DisplayProbe, ReadsDisplayNamesAsXlibDoes) {
  FakeXServer server(setup_reply::Success());
  const std::string number = server.Display().substr(server.Display().find(':') + 1);
  struct Case {
    std::string name;
    Answer expected;
  } cases[] = {
      {"127.0.0.1:" + number, Answer::kAnswered},
      {"127.0.0.1:" + number + ".0", Answer::kAnswered},
      {"tcp/127.0.0.1:" + number, Answer::kAnswered},
      {"localhost:" + number, Answer::kAnswered},
      // No host: the Unix socket, then TCP to localhost, as Xlib does.
      {":" + number, Answer::kAnswered},
      {"", Answer::kUnknownName},
      {"nocolon", Answer::kUnknownName},
      {":x", Answer::kUnknownName},
      {":1.x", Answer::kUnknownName},
      {"host::0", Answer::kUnknownName},      // DECnet
      {"::1:0", Answer::kUnknownName},        // IPv6, left to Xlib
      {"unix/127.0.0.1:0", Answer::kUnknownName},
      {"carrier-pigeon/host:0", Answer::kUnknownName},
      {":99999", Answer::kUnknownName},       // beyond the TCP ports
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(Text(Probe(c.name.c_str(), 1000)), Text(c.expected)) << c.name;
  }
  EXPECT_EQ(server.Accepted(), 5);
}

TEST(DisplayProbe, NobodyThereIsSaidAtOnceAndAnUnreachableHostWithinTheDeadline) {
  int port;
  {
    FakeXServer gone;  // a port just freed
    port = std::stoi(gone.Display().substr(gone.Display().find(':') + 1));
  }
  Clock::time_point start = Clock::now();
  EXPECT_STREQ(Text(Probe(("127.0.0.1:" + std::to_string(port)).c_str(), 2000)),
               Text(Answer::kNoServer));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
  // TEST-NET-1 (RFC 5737): routed nowhere, or not at all.
  start = Clock::now();
  Answer a = Probe("192.0.2.1:0", 500);
  EXPECT_NE(a, Answer::kAnswered);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 3.0);
}

}  // namespace
}  // namespace vhtest
