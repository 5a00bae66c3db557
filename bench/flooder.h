#pragma once
// A peer for the benchmarks: listens on a loopback port, takes every call and
// sends `pattern` ('A' unless told) over and over without pause from a thread
// of its own, dropping what it is sent, until the caller hangs up or the
// flooder is dropped.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace kestrane {

class Flooder {
 public:
  explicit Flooder(const std::string& pattern = "A") {
    while (chunk_.size() < 65536) chunk_ += pattern;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    // Port 0 taken for the flooder's would measure nothing.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), length) != 0) std::abort();
    ::listen(listener_, 4);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    thread_ = std::jthread([this](const std::stop_token& stop) { Run(stop); });
  }
  ~Flooder() {
    thread_.request_stop();
    thread_.join();
    ::close(listener_);
  }
  Flooder(const Flooder&) = delete;
  Flooder& operator=(const Flooder&) = delete;

  // The line (as --comN takes it) that calls the flooder.
  std::string DialLine() const { return "tcp:127.0.0.1:" + std::to_string(port_); }

 private:
  void Run(const std::stop_token& stop) {
    char drop[4096];
    while (!stop.stop_requested()) {
      pollfd l{listener_, POLLIN, 0};
      if (::poll(&l, 1, 50) != 1) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      while (fd >= 0 && !stop.stop_requested()) {
        pollfd p{fd, POLLIN | POLLOUT, 0};
        if (::poll(&p, 1, 50) != 1) continue;
        if ((p.revents & POLLIN) && ::read(fd, drop, sizeof drop) <= 0) break;
        if (p.revents & (POLLERR | POLLHUP)) break;
        if ((p.revents & POLLOUT) && ::send(fd, chunk_.data(), chunk_.size(), MSG_NOSIGNAL) < 0)
          break;
      }
      if (fd >= 0) ::close(fd);
    }
  }

  std::string chunk_;
  int listener_ = -1;
  int port_ = 0;
  std::jthread thread_;
};

}  // namespace kestrane
