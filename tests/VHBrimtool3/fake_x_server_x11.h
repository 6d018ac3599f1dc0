// X servers that misbehave, on loopback TCP (display 127.0.0.1:n, port
// 6000 + n, or [::1]:n) or on the abstract Unix socket of display :n (which
// any local user can make): each accepted client gets `reply` once its
// set-up request has arrived (or at once, if the request never comes) and is
// then held open, silent, until the server ends. An empty reply is a server
// that accepts and never answers. Listening() is false when the address
// could not be had (no IPv6 loopback, say).
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vhtest {

class FakeXServer {
 public:
  enum Where { kTcp4, kTcp6, kAbstract };

  // On kAbstract, the first free display number from `from` up.
  explicit FakeXServer(std::vector<uint8_t> reply = {}, Where where = kTcp4, int from = 400)
      : reply_(std::move(reply)), where_(where) {
    for (number_ = from; number_ < from + 1000; ++number_) {
      if (Listen()) break;
    }
    if (pipe(stop_) != 0) stop_[0] = stop_[1] = -1;
    if (listener_ >= 0) thread_ = std::thread([this] { Serve(); });
  }
  ~FakeXServer() {
    if (write(stop_[1], "x", 1) != 1) {
    }
    if (thread_.joinable()) thread_.join();
    for (int fd : clients_) close(fd);
    if (listener_ >= 0) close(listener_);
    close(stop_[0]);
    close(stop_[1]);
  }
  FakeXServer(const FakeXServer &) = delete;
  FakeXServer &operator=(const FakeXServer &) = delete;

  bool Listening() const { return listener_ >= 0; }
  int Number() const { return number_; }
  std::string Display() const {
    const char *host = where_ == kTcp4 ? "127.0.0.1" : where_ == kTcp6 ? "[::1]" : "";
    return host + (":" + std::to_string(number_));
  }
  int Accepted() const { return accepted_; }

 private:
  bool Listen() {
    sockaddr_storage storage = {};
    socklen_t size = 0;
    int family = where_ == kTcp4 ? AF_INET : where_ == kTcp6 ? AF_INET6 : AF_UNIX;
    if (where_ == kTcp4) {
      auto *a = reinterpret_cast<sockaddr_in *>(&storage);
      a->sin_family = AF_INET;
      a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a->sin_port = htons(static_cast<uint16_t>(6000 + number_));
      size = sizeof *a;
    } else if (where_ == kTcp6) {
      auto *a = reinterpret_cast<sockaddr_in6 *>(&storage);
      a->sin6_family = AF_INET6;
      a->sin6_addr = in6addr_loopback;
      a->sin6_port = htons(static_cast<uint16_t>(6000 + number_));
      size = sizeof *a;
    } else {
      auto *a = reinterpret_cast<sockaddr_un *>(&storage);
      a->sun_family = AF_UNIX;
      // An abstract name: a zero byte, then the path, no terminator.
      int n = snprintf(a->sun_path + 1, sizeof a->sun_path - 1, "/tmp/.X11-unix/X%d", number_);
      size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    }
    listener_ = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    if (family != AF_UNIX) setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener_, reinterpret_cast<sockaddr *>(&storage), size) == 0 &&
        listen(listener_, 16) == 0) {
      return true;
    }
    close(listener_);
    listener_ = -1;
    return false;
  }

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
  Where where_;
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

// A well-formed Success, which Xlib takes too: vendor "Fake", resource
// identifiers to hand out, one pixmap format, `screens` screens each with
// one depth of one visual; `extra` zero bytes at the end. (Written by
// position: GCC 12 misreads vector inserts here.)
inline std::vector<uint8_t> Success(unsigned screens = 1, size_t extra = 0) {
  const size_t screenSize = 40 + 8 + 24;
  std::vector<uint8_t> b(40 + 4 + 8 + screens * screenSize + extra, 0);
  b[0] = 1;
  Put16(b, 2, 11);
  Put16(b, 14, 0x0040);  // resource-id-base 0x00400000
  Put16(b, 16, 0xFFFF);  // resource-id-mask 0x001FFFFF
  Put16(b, 18, 0x001F);
  Put16(b, 26, 0xFFFF);  // maximum-request-length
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
