// Whether an X display answers: a connection to the server a display name
// (DISPLAY's form, "[protocol/][host]:number[.screen]", read as the X client
// library reads it: IPv6 addresses bare or in brackets, "unix" as host or
// protocol, any number) designates, and the protocol's connection set-up
// exchange made on it, the whole bounded by a deadline. No Xlib: plain
// sockets, so a server that accepts and never answers, or an unreachable
// host, costs at most the deadline.
#pragma once

namespace display_probe {

enum class Answer {
  kAnswered,   // a complete, well-formed set-up reply (success, failure or
               // authenticate: the server speaks the protocol)
  kNoServer,   // nothing listens there (refused, no such socket, or a name
               // the library reads but connects nowhere with), at once
  kNoAnswer,   // the deadline passed, or the reply was cut short or malformed
  kUnknownName // a name the library does not read either: no display
};

// Connects to the display `name` and makes the set-up exchange within
// `milliseconds`. Host names are resolved first (getaddrinfo), which the
// deadline does not bound.
Answer Probe(const char *name, int milliseconds);

// Checks a set-up reply (its 8-byte header and the rest): what a server
// that answered sent back. Exposed for tests.
bool WellFormedReply(const unsigned char *reply, unsigned long size);

}  // namespace display_probe
