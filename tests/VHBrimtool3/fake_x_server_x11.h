// X servers that misbehave, on loopback TCP (display 127.0.0.1:n, port
// 6000 + n): each accepted client gets `reply` once its set-up request has
// arrived (or at once, if the request never comes) and is then held open,
// silent, until the server ends. An empty reply is a server that accepts
// and never answers.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vhtest {

class FakeXServer {
 public:
  explicit FakeXServer(std::vector<uint8_t> reply = {}) : reply_(std::move(reply)) {
    for (number_ = 400; number_ < 1400; ++number_) {
      listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      int on = 1;
      setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(6000 + number_));
      if (bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
          listen(listener_, 16) == 0) {
        break;
      }
      close(listener_);
      listener_ = -1;
    }
    if (pipe(stop_) != 0) stop_[0] = stop_[1] = -1;
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeXServer() {
    if (write(stop_[1], "x", 1) != 1) {
    }
    thread_.join();
    for (int fd : clients_) close(fd);
    close(listener_);
    close(stop_[0]);
    close(stop_[1]);
  }
  FakeXServer(const FakeXServer &) = delete;
  FakeXServer &operator=(const FakeXServer &) = delete;

  std::string Display() const { return "127.0.0.1:" + std::to_string(number_); }
  int Accepted() const { return accepted_; }

 private:
  void Serve() {
    for (;;) {
      pollfd fds[2] = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      if (poll(fds, 2, -1) <= 0 || fds[0].revents) return;
      int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      ++accepted_;
      clients_.push_back(client);
      // The set-up request (12 bytes), if it comes within a second.
      uint8_t request[12];
      size_t got = 0;
      pollfd c = {client, POLLIN, 0};
      while (got < sizeof request && poll(&c, 1, 1000) > 0) {
        ssize_t n = read(client, request + got, sizeof request - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      size_t sent = 0;
      while (sent < reply_.size()) {
        ssize_t n = send(client, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
    }
  }

  std::vector<uint8_t> reply_;
  int number_ = 0;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::vector<int> clients_;
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

// Set-up replies, least significant byte first.
namespace setup_reply {

inline void Put16(std::vector<uint8_t> &b, size_t at, unsigned v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A well-formed Success: vendor "Fake", one pixmap format, `screens`
// screens each with one depth of one visual; `extra` zero bytes at the end.
// (Written by position: GCC 12 misreads vector inserts here.)
inline std::vector<uint8_t> Success(unsigned screens = 1, size_t extra = 0) {
  const size_t screenSize = 40 + 8 + 24;
  std::vector<uint8_t> b(40 + 4 + 8 + screens * screenSize + extra, 0);
  b[0] = 1;
  Put16(b, 2, 11);
  Put16(b, 24, 4);  // vendor length
  b[28] = static_cast<uint8_t>(screens);
  b[29] = 1;  // formats
  const char vendor[] = "Fake";
  for (size_t i = 0; i < 4; ++i) b[40 + i] = static_cast<uint8_t>(vendor[i]);
  for (unsigned s = 0; s < screens; ++s) {
    size_t at = 40 + 4 + 8 + s * screenSize;
    b[at + 39] = 1;       // depths
    b[at + 40] = 24;      // the depth
    Put16(b, at + 42, 1);  // its visuals
  }
  Put16(b, 6, static_cast<unsigned>((b.size() - 8) / 4));
  return b;
}

// A Failed or Authenticate reply with a reason.
inline std::vector<uint8_t> Refusal(uint8_t kind, const std::string &reason) {
  std::vector<uint8_t> b(8 + (reason.size() + 3) / 4 * 4, 0);
  b[0] = kind;
  b[1] = kind == 0 ? static_cast<uint8_t>(reason.size()) : 0;
  Put16(b, 2, 11);
  for (size_t i = 0; i < reason.size(); ++i) b[8 + i] = static_cast<uint8_t>(reason[i]);
  Put16(b, 6, static_cast<unsigned>((b.size() - 8) / 4));
  return b;
}

}  // namespace setup_reply
}  // namespace vhtest
