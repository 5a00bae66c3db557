#pragma once
// Helpers for the tests of the lines on loopback: polling lines against a
// deadline, plain sockets for the far end (ports from support/net.h).
#include <arpa/inet.h>
#include <netinet/in.h>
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

}  // namespace kestrane
