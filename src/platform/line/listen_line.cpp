#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/line/socket.h"
#include "platform/line/stream_line.h"
#include "platform/line/transports.h"

namespace kestrane {

namespace {

class ListenLine final : public StreamLine {
 public:
  ListenLine(int listener, bool telnet) : StreamLine(telnet), listener_(listener) {}
  ~ListenLine() override { close(listener_); }

  int WaitHandle() const override { return Connected() ? descriptor() : listener_; }

 private:
  void Maintain() override {
    for (;;) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      if (Connected()) {
        // One caller at a time: a second one is turned away at once with a
        // reset, not left waiting behind the first.
        const linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(fd);
        continue;
      }
      SetNoDelay(fd);
      Connect(fd, fd, true);
    }
  }

  int listener_;
};

// Binds and listens; -1 with `error` set on failure.
int Listen(const SocketAddress& address, std::string& error) {
  const int fd = NewStreamSocket(address);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  const int one = 1, zero = 0;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The wildcard IPv6 address takes IPv4 callers too.
  if (address.storage.ss_family == AF_INET6) {
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
  }
  if (bind(fd, address.get(), address.length) != 0 || listen(fd, 4) != 0) {
    error = std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<Line> MakeListenLine(std::string_view text, bool telnet, std::string& error) {
  std::string host, port;
  if (!SplitHostPort(text, true, host, port, error)) return nullptr;
  std::vector<SocketAddress> addresses;
  if (host.empty()) {
    SocketAddress any6;
    auto& in6 = reinterpret_cast<sockaddr_in6&>(any6.storage);
    in6.sin6_family = AF_INET6;
    in6.sin6_addr = in6addr_any;
    in6.sin6_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
    any6.length = sizeof in6;
    SocketAddress any4;
    auto& in4 = reinterpret_cast<sockaddr_in&>(any4.storage);
    in4.sin_family = AF_INET;
    in4.sin_addr.s_addr = htonl(INADDR_ANY);
    in4.sin_port = in6.sin6_port;
    any4.length = sizeof in4;
    addresses = {any6, any4};
  } else if (!Resolve(host, port, true, addresses, error)) {
    return nullptr;
  }
  std::string why;
  for (const SocketAddress& address : addresses) {
    const int fd = Listen(address, why);
    if (fd >= 0) return std::make_unique<ListenLine>(fd, telnet);
  }
  error = "cannot listen on port " + port + ": " + why;
  return nullptr;
}

}  // namespace kestrane
