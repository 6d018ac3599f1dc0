// The display probe against servers on loopback that answer the set-up
// exchange well, refuse it, answer garbage, stop half-way, send a huge
// reply, or never answer; and every form of display name Xlib reads.
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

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

// Each form of display name Xlib reads reaches the server it names: one that
// answers (on IPv4 and IPv6 loopback, and on an abstract Unix socket of a
// display number past the TCP ports); forms Xlib reads but connects nowhere
// with are said at once; and names Xlib cannot read either are unknown.
TEST(DisplayProbe, ReadsDisplayNamesAsXlibDoes) {
  FakeXServer v4(setup_reply::Success());
  FakeXServer v6(setup_reply::Success(), FakeXServer::kTcp6);
  FakeXServer local(setup_reply::Success(), FakeXServer::kAbstract, 99999);
  ASSERT_TRUE(v4.Listening() && v6.Listening() && local.Listening());
  const std::string n4 = std::to_string(v4.Number()), n6 = std::to_string(v6.Number()),
                    nl = std::to_string(local.Number());
  // A display number whose TCP port is v4's once 6000 is added in 16 bits.
  const std::string wrapped4 = std::to_string(v4.Number() + 65536);
  struct Case {
    std::string name;
    Answer expected;
  } cases[] = {
      {"127.0.0.1:" + n4, Answer::kAnswered},
      {"127.0.0.1:" + n4 + ".0", Answer::kAnswered},
      {"tcp/127.0.0.1:" + n4, Answer::kAnswered},
      {"inet/localhost:" + n4, Answer::kAnswered},
      {"127.0.0.1: +" + n4 + ".-1", Answer::kAnswered},  // strtoul's reading
      {"127.0.0.1:" + wrapped4, Answer::kAnswered},
      // No host: the Unix socket, then TCP to localhost, as Xlib does.
      {":" + n4, Answer::kAnswered},
      {"[::1]:" + n6, Answer::kAnswered},
      {"::1:" + n6 + ".2", Answer::kAnswered},
      {"inet6/[::1]:" + n6, Answer::kAnswered},
      {"inet6/::1:" + n6, Answer::kAnswered},
      {"tcp/[::1]:" + n6, Answer::kAnswered},
      {":" + nl, Answer::kAnswered},
      {":" + nl + ".1", Answer::kAnswered},
      {"unix:" + nl, Answer::kAnswered},
      {"unix/:" + nl, Answer::kAnswered},
      {"unix/somehost:" + nl, Answer::kAnswered},  // the host is not looked at
      // Read, but nowhere to connect to.
      {"unix:" + n4, Answer::kNoServer},  // no TCP after the Unix socket
      {"tcp/:" + n4, Answer::kNoServer},
      {"[127.0.0.1]:" + n4, Answer::kNoServer},  // brackets hold IPv6 only
      {"host::" + n4, Answer::kNoServer},       // no DECnet: host "host:"
      {"carrier-pigeon/host:0", Answer::kNoServer},
      {"a/b/127.0.0.1:" + n4, Answer::kNoServer},  // protocol "a/b"
      // Not read.
      {"", Answer::kUnknownName},
      {"nocolon", Answer::kUnknownName},
      {":x", Answer::kUnknownName},
      {":", Answer::kUnknownName},
      {":1.x", Answer::kUnknownName},
      {":1.", Answer::kUnknownName},
      {"unix:0x10", Answer::kUnknownName},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(Text(Probe(c.name.c_str(), 1000)), Text(c.expected)) << c.name;
  }
}

// Every form against a server that accepts and never answers: each gives up
// at the deadline (half a second here). The probes run side by side.
TEST(DisplayProbe, EveryFormGivesUpOnASilentServerInTime) {
  FakeXServer v4, v6({}, FakeXServer::kTcp6), big({}, FakeXServer::kAbstract, 99999),
      huge({}, FakeXServer::kAbstract, 1234567);
  ASSERT_TRUE(v4.Listening() && v6.Listening() && big.Listening() && huge.Listening());
  auto n = [](const FakeXServer &s) { return std::to_string(s.Number()); };
  const std::string names[] = {
      "127.0.0.1:" + n(v4), "localhost:" + n(v4) + ".1", "[::1]:" + n(v6), "::1:" + n(v6),
      "inet6/[::1]:" + n(v6), "inet6/::1:" + n(v6), ":" + n(big), "unix:" + n(big),
      ":" + n(big) + ".3", "unix/:" + n(huge), ":" + n(huge),
  };
  std::vector<std::thread> probes;
  std::vector<std::string> results(std::size(names));
  std::vector<double> seconds(std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) {
    probes.emplace_back([&, i] {
      Clock::time_point start = Clock::now();
      results[i] = Text(Probe(names[i].c_str(), 500));
      seconds[i] = std::chrono::duration<double>(Clock::now() - start).count();
    });
  }
  for (std::thread &t : probes) t.join();
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(results[i], Text(Answer::kNoAnswer)) << names[i];
    EXPECT_LT(seconds[i], 3.0) << names[i];
  }
  EXPECT_EQ(v4.Accepted(), 2);
  EXPECT_EQ(v6.Accepted(), 4);
  EXPECT_EQ(big.Accepted(), 3);
  EXPECT_EQ(huge.Accepted(), 2);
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
