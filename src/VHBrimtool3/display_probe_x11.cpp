// The set-up exchange of the X protocol (X Window System Protocol, section
// 8 "Connection Setup"), made on a socket of our own with poll() deadlines.
#include "display_probe_x11.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace display_probe {
namespace {

using Clock = std::chrono::steady_clock;

// What a display name says, read as the X client library reads it
// ("[protocol/][host]:number[.screen]", the protocol up to the last slash,
// the host up to the last colon). (Plain bytes rather than std::string: the
// library keeps to what GCC 4.8's C++ runtime offers.)
struct Address {
  bool local = false;        // the Unix socket (protocol "unix", host "unix" or none)
  bool tcpFallback = false;  // no host and no protocol: TCP to localhost after
  bool unreachable = false;  // a form the library reads but connects nowhere
  bool ipv6 = false;         // a host in brackets: an IPv6 address
  char host[256] = {};       // a host name is at most 253 bytes
  int number = 0;            // as the library keeps it: an int, any value
};

// The number after the colon (and the screen's after a dot) as strtoul reads
// it, as the library does: white space and a sign may come first, and the
// value is what an int keeps of it. Xlib's socket is X<number> and its port
// 6000 + number in 16 bits, so the same arithmetic here finds the same ones.
bool ParseNumber(const char *text, int &number) {
  char *end = nullptr;
  unsigned long n = strtoul(text, &end, 10);
  if (end == text) return false;
  if (*end == '.') {
    const char *screen = end + 1;
    strtoul(screen, &end, 10);
    if (end == screen) return false;
  }
  if (*end != '\0') return false;
  number = static_cast<int>(n);
  return true;
}

bool Parse(const char *name, Address &address) {
  const char *text = name;
  const char *protocol = "";
  size_t protocolLength = 0;
  if (const char *slash = strrchr(text, '/')) {
    protocol = text;
    protocolLength = static_cast<size_t>(slash - text);
    text = slash + 1;
  }
  const char *colon = strrchr(text, ':');
  if (!colon || !ParseNumber(colon + 1, address.number)) return false;
  size_t hostLength = static_cast<size_t>(colon - text);
  if (hostLength >= sizeof address.host) return false;
  auto isProtocol = [&](const char *word) {
    return strlen(word) == protocolLength && strncmp(protocol, word, protocolLength) == 0;
  };
  const bool hostUnix = hostLength == 4 && strncmp(text, "unix", 4) == 0;
  if (isProtocol("unix") || (protocolLength == 0 && (hostLength == 0 || hostUnix)) ||
      (isProtocol("local") && (hostLength == 0 || hostUnix))) {
    // The Unix socket; a host beside protocol "unix" is not looked at.
    address.local = true;
    address.tcpFallback = protocolLength == 0 && hostLength == 0;
    return true;
  }
  if (protocolLength != 0 && !isProtocol("tcp") && !isProtocol("inet") && !isProtocol("inet6")) {
    address.unreachable = true;  // a protocol the library does not speak
    return true;
  }
  // TCP, to any address the host name has, whatever the protocol's word;
  // brackets hold an IPv6 address, a bare one is read up to the last colon.
  if (hostLength >= 2 && text[0] == '[' && text[hostLength - 1] == ']') {
    address.ipv6 = true;
    ++text;
    hostLength -= 2;
  }
  if (hostLength == 0) address.unreachable = true;  // "tcp/:0": no host
  memcpy(address.host, text, hostLength);
  address.host[hostLength] = '\0';
  return true;
}

int Remaining(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p = {fd, events, 0};
    int n = poll(&p, 1, Remaining(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket &) = delete;
  Socket &operator=(const Socket &) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

enum class Connected { kYes, kNoServer, kNoAnswer };

// A non-blocking connect, finished within the deadline.
Connected Connect(int fd, const sockaddr *address, socklen_t size, Clock::time_point deadline) {
  if (connect(fd, address, size) == 0) return Connected::kYes;
  if (errno != EINPROGRESS && errno != EINTR) {
    // EAGAIN: a Unix socket whose queue is full (a server that does not
    // accept): no answer.
    return errno == EAGAIN ? Connected::kNoAnswer : Connected::kNoServer;
  }
  if (!WaitFor(fd, POLLOUT, deadline)) return Connected::kNoAnswer;
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return Connected::kNoServer;
  if (error == 0) return Connected::kYes;
  return error == ETIMEDOUT ? Connected::kNoAnswer : Connected::kNoServer;
}

bool SendAll(int fd, const unsigned char *data, size_t size, Clock::time_point deadline) {
  while (size > 0) {
    if (!WaitFor(fd, POLLOUT, deadline)) return false;
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReceiveAll(int fd, unsigned char *data, size_t size, Clock::time_point deadline) {
  while (size > 0) {
    if (!WaitFor(fd, POLLIN, deadline)) return false;
    ssize_t n = recv(fd, data, size, 0);
    if (n == 0) return false;  // the server closed
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

unsigned Card16(const unsigned char *p) { return p[0] | static_cast<unsigned>(p[1]) << 8; }

// The exchange on a connected socket: a set-up request in least-significant
// byte first order, protocol 11.0, no authorisation (the server's answer
// to that, even a refusal, shows it speaks the protocol; Xlib then brings
// the authorisation it has), and the whole reply read and checked.
Answer Exchange(int fd, Clock::time_point deadline) {
  const unsigned char request[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (!SendAll(fd, request, sizeof request, deadline)) return Answer::kNoAnswer;
  std::vector<unsigned char> reply(8);
  if (!ReceiveAll(fd, reply.data(), 8, deadline)) return Answer::kNoAnswer;
  size_t rest = 4 * static_cast<size_t>(Card16(&reply[6]));  // at most 256 KiB
  reply.resize(8 + rest);
  if (!ReceiveAll(fd, reply.data() + 8, rest, deadline)) return Answer::kNoAnswer;
  return WellFormedReply(reply.data(), reply.size()) ? Answer::kAnswered : Answer::kNoAnswer;
}

Answer Try(int family, const sockaddr *address, socklen_t size, Clock::time_point deadline) {
  Socket s(socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (s.fd() < 0) return Answer::kNoServer;
  switch (Connect(s.fd(), address, size, deadline)) {
    case Connected::kYes:
      return Exchange(s.fd(), deadline);
    case Connected::kNoServer:
      return Answer::kNoServer;
    case Connected::kNoAnswer:
      break;
  }
  return Answer::kNoAnswer;
}

// The Unix socket of display n: the abstract name first, then the file, as
// the X client library tries them.
Answer TryLocal(int number, Clock::time_point deadline) {
  char path[64];
  snprintf(path, sizeof path, "/tmp/.X11-unix/X%d", number);
  for (bool abstract : {true, false}) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    size_t length = strlen(path);
    size_t at = abstract ? 1 : 0;  // an abstract name starts with a zero byte
    memcpy(address.sun_path + at, path, length);
    socklen_t size =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + length + (abstract ? 0 : 1));
    Answer a = Try(AF_UNIX, reinterpret_cast<sockaddr *>(&address), size, deadline);
    if (a != Answer::kNoServer) return a;
  }
  return Answer::kNoServer;
}

Answer TryTcp(const char *host, bool ipv6, int number, Clock::time_point deadline) {
  addrinfo hints = {};
  hints.ai_family = ipv6 ? AF_INET6 : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  if (ipv6) hints.ai_flags = AI_NUMERICHOST;
  addrinfo *found = nullptr;
  char port[16];
  snprintf(port, sizeof port, "%u", static_cast<unsigned>(static_cast<uint16_t>(6000u + static_cast<unsigned>(number))));
  if (getaddrinfo(host, port, &hints, &found) != 0) return Answer::kNoServer;
  Answer answer = Answer::kNoServer;
  for (addrinfo *a = found; a; a = a->ai_next) {
    answer = Try(a->ai_family, a->ai_addr, a->ai_addrlen, deadline);
    if (answer == Answer::kAnswered || Remaining(deadline) == 0) break;
  }
  freeaddrinfo(found);
  return answer;
}

}  // namespace

bool WellFormedReply(const unsigned char *r, unsigned long size) {
  if (size < 8 || size != 8 + 4 * static_cast<unsigned long>(Card16(r + 6))) return false;
  switch (r[0]) {
    case 0:  // Failed: reason length, protocol version, the reason
      return Card16(r + 2) == 11 && r[1] <= size - 8;
    case 2:  // Authenticate: a reason in the additional data
      return true;
    case 1:
      break;
    default:
      return false;
  }
  // Success: the fixed part, the vendor, the pixmap formats, then each
  // screen with its depths and their visuals, all inside the reply.
  if (Card16(r + 2) != 11 || size < 40) return false;
  unsigned screens = r[28], formats = r[29];
  if (screens == 0) return false;
  unsigned long at = 40 + ((Card16(r + 24) + 3ul) & ~3ul) + 8ul * formats;
  for (unsigned s = 0; s < screens; ++s) {
    if (at + 40 > size) return false;
    unsigned depths = r[at + 39];
    at += 40;
    for (unsigned d = 0; d < depths; ++d) {
      if (at + 8 > size) return false;
      at += 8 + 24ul * Card16(r + at + 2);
    }
  }
  return at <= size;
}

Answer Probe(const char *name, int milliseconds) {
  Address address;
  if (!name || !Parse(name, address)) return Answer::kUnknownName;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  if (address.unreachable) return Answer::kNoServer;
  if (address.local) {
    Answer a = TryLocal(address.number, deadline);
    if (a != Answer::kNoServer || !address.tcpFallback) return a;
    return TryTcp("localhost", false, address.number, deadline);
  }
  return TryTcp(address.host, address.ipv6, address.number, deadline);
}

}  // namespace display_probe
