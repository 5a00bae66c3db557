#pragma once
// Helpers for the tests of the lines on loopback: polling lines against a
// deadline, plain sockets for the far end (ports from support/net.h).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/line.h"
#include "platform/line/make_line.h"
#include "support/net.h"

namespace kestrane {

// Polls the lines until `done` holds; false after a generous deadline.
inline bool PumpUntil(std::vector<Line*> lines, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    for (Line* line : lines) line->Poll();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

inline std::unique_ptr<Line> Make(const std::string& what) {
  std::string error;
  auto line = MakeLine(what, error);
  EXPECT_TRUE(line) << what << ": " << error;
  return line;
}

inline int ConnectRaw(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in a = test::Loopback(port);
  EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
  return fd;
}

// A listening socket on a free loopback port; the port in `port`.
inline int ListenRaw(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = test::Loopback(0);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(listen(fd, 4), 0);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

// The next caller on `listener`, while the lines are polled; -1 after the
// deadline.
inline int AcceptPolling(std::vector<Line*> lines, int listener) {
  int fd = -1;
  PumpUntil(std::move(lines), [&] {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) fd = accept(listener, nullptr, nullptr);
    return fd >= 0;
  });
  return fd;
}

// What the far end of a socket receives while the lines are polled, until
// at least `length` bytes, the end of a line (`toLineEnd`), or the
// connection's end.
inline std::string ReadPolling(std::vector<Line*> lines, int fd, std::size_t length,
                               bool toLineEnd = false) {
  std::string text;
  PumpUntil(std::move(lines), [&] {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
      char buffer[256];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) return true;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text.size() >= length || (toLineEnd && !text.empty() && text.back() == '\n');
  });
  return text;
}

// True when the far end of a socket sees it closed while the lines are
// polled.
inline bool HangUpSeen(std::vector<Line*> lines, int fd) {
  return PumpUntil(std::move(lines), [&] {
    char byte;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && read(fd, &byte, 1) <= 0;
  });
}

}  // namespace kestrane
