#include <fcntl.h>

#include <csignal>
#include <cstdlib>

#include "platform/line/socket.h"
#include "platform/line/stream_line.h"
#include "platform/line/transports.h"

namespace kestrane {

namespace {

// The caller's connection of a BBS door: the carrier is on until it ends, and
// it never comes back. The descriptors' file status flags belong to the open
// file that the BBS shares: the door reads them without blocking while it
// runs, and gives them back as it found them when it ends, so the BBS's own
// next read does not fail with EAGAIN.
class FdLine final : public StreamLine {
 public:
  FdLine(int in, int out, bool telnet) : StreamLine(telnet), in_(in), out_(out) {
    inFlags_ = fcntl(in, F_GETFL);
    outFlags_ = fcntl(out, F_GETFL);
    for (const int fd : {in, out}) {
      SetNonBlocking(fd);
      SetNoDelay(fd);  // nothing happens unless it is a TCP socket
    }
    Connect(in, out, false, Telnet::Side::Answering);
  }
  ~FdLine() override {
    fcntl(in_, F_SETFL, inFlags_);
    if (out_ != in_) fcntl(out_, F_SETFL, outFlags_);
  }
  FdLine(const FdLine&) = delete;
  FdLine& operator=(const FdLine&) = delete;

 private:
  int in_, out_;
  int inFlags_ = 0, outFlags_ = 0;
};

// The caller's connection on descriptors `in` and `out`.
std::unique_ptr<Line> OpenFdLine(int in, int out, bool telnet, std::string& error) {
  for (const int fd : {in, out}) {
    if (fcntl(fd, F_GETFL) < 0) {
      error = "descriptor " + std::to_string(fd) + " is not open";
      return nullptr;
    }
  }
  // A caller who vanished from a pipe must give EPIPE, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  return std::make_unique<FdLine>(in, out, telnet);
}

}  // namespace

std::unique_ptr<Line> MakeStdioLine(const LineRequest& request, std::string& error) {
  return OpenFdLine(0, 1, request.telnet, error);
}

std::unique_ptr<Line> MakeFdLine(const LineRequest& request, std::string& error) {
  const std::string digits(request.argument);
  if (digits.empty() || digits.size() > 6 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    error = "bad descriptor \"" + digits + "\"";
    return nullptr;
  }
  const int fd = std::atoi(digits.c_str());
  return OpenFdLine(fd, fd, request.telnet, error);
}

}  // namespace kestrane
