#pragma once
// Loopback TCP for the tests of the lines and of whole programs.
#include <netinet/in.h>

#include <string>

namespace kestrane::test {

sockaddr_in Loopback(int port);

// Calls a loopback port until it takes the call (a program listens once it
// has started); the connection, or -1 after 20 seconds.
int Call(int port);

// A loopback port held for the test's lifetime: bound with SO_REUSEADDR but
// never listening. No other bind to port 0 and no outgoing connection takes
// it meanwhile, so it cannot be lost between choosing it and using it; a
// line (which also sets SO_REUSEADDR) may listen on it, and until one does a
// connection to it is refused.
class ReservedPort {
 public:
  ReservedPort();
  ~ReservedPort();
  ReservedPort(const ReservedPort&) = delete;
  ReservedPort& operator=(const ReservedPort&) = delete;

  int port() const { return port_; }
  std::string str() const { return std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = -1;
};

}  // namespace kestrane::test
