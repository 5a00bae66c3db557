#include <fcntl.h>

#include <csignal>

#include "platform/line/socket.h"
#include "platform/line/stream_line.h"
#include "platform/line/transports.h"

namespace kestrane {

namespace {

// The caller's connection of a BBS door: the carrier is on until it ends, and
// it never comes back.
class FdLine final : public StreamLine {
 public:
  FdLine(int in, int out, bool telnet) : StreamLine(telnet) {
    Connect(in, out, false, Telnet::Side::Answering);
  }
};

}  // namespace

std::unique_ptr<Line> MakeFdLine(int in, int out, bool telnet, std::string& error) {
  for (const int fd : {in, out}) {
    if (fcntl(fd, F_GETFL) < 0) {
      error = "descriptor " + std::to_string(fd) + " is not open";
      return nullptr;
    }
    SetNonBlocking(fd);
    SetNoDelay(fd);  // nothing happens unless it is a TCP socket
  }
  // A caller who vanished from a pipe must give EPIPE, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  return std::make_unique<FdLine>(in, out, telnet);
}

}  // namespace kestrane
