/*
 * Parses and resolves addresses and opens the non-blocking TCP sockets that lines connect or
 * listen with. An outgoing connection goes through SplitHostPort, Resolve and BeginConnect, then
 * CheckConnect until it is no longer pending. For incoming ones OpenListener does its own parsing,
 * and its socket is then handed to AcceptCaller. No state is kept between calls: a returned
 * descriptor belongs to the caller, who must close it.
 */
#include "platform/line/socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrane {

bool SplitHostPort(std::string_view text, bool hostOptional, std::string& host, std::string& port,
                   std::string& error) {
  // The last colon separates the port, so an IPv6 address keeps its own: "[::1]:80" gives host
  // "::1", once the brackets are removed, and port "80".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    if (!hostOptional) {
      error = "expected HOST:PORT";
      return false;
    }
    host.clear();
    port = std::string(text);
  } else {
    host = std::string(text.substr(0, colon));
    port = std::string(text.substr(colon + 1));
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
    }
  }
  // The digit and length tests come before std::stoi, which would throw on text without digits or
  // on a number too large for int. "99999" gets as far as the range test and fails there; "0" is
  // accepted.
  if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos ||
      port.size() > 5 || std::stoi(port) > 65535) {
    error = "bad port \"" + port + "\"";
    return false;
  }
  if (host.empty() && !hostOptional) {
    error = "expected HOST:PORT";
    return false;
  }
  return true;
}

bool Resolve(const std::string& host, const std::string& port, bool passive,
             std::vector<SocketAddress>& addresses, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
  addrinfo* list = nullptr;
  // A name lookup can block here, although the sockets themselves do not. A null host together
  // with AI_PASSIVE asks for the wildcard addresses.
  const int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &list);
  if (rc != 0) {
    error = "cannot resolve \"" + host + "\": " + gai_strerror(rc);
    return false;
  }
  addresses.clear();
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    SocketAddress address;
    // Copied because freeaddrinfo releases the list and the addresses in it.
    std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
    address.length = a->ai_addrlen;
    addresses.push_back(address);
  }
  freeaddrinfo(list);
  if (addresses.empty()) {
    error = "no address for \"" + host + "\"";
    return false;
  }
  return true;
}

int NewStreamSocket(const SocketAddress& address) {
  return socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

void SetNoDelay(int fd) {
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

int BeginConnect(const SocketAddress& address) {
  const int fd = NewStreamSocket(address);
  if (fd < 0) return -1;
  // EINPROGRESS means the connection goes on in the background; CheckConnect later reports how it
  // ended, also for one that was made at once.
  if (connect(fd, address.get(), address.length) == 0 || errno == EINPROGRESS) return fd;
  close(fd);
  return -1;
}

ConnectState CheckConnect(int fd, int waitMillis) {
  pollfd p{fd, POLLOUT, 0};
  const int ready = poll(&p, 1, waitMillis);
  if (ready == 0) return ConnectState::Pending;
  int err = 0;
  socklen_t len = sizeof err;
  // Writable only means that the attempt is over; SO_ERROR tells success from failure. The
  // descriptor stays open on Failed, and closing it is left to the caller.
  if (ready > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) {
    return ConnectState::Connected;
  }
  return ConnectState::Failed;
}

namespace {

// Binds and listens; -1 with `error` set on failure.
int Listen(const SocketAddress& address, std::string& error) {
  const int fd = NewStreamSocket(address);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  const int one = 1, zero = 0;
  // Set before bind, where it takes effect: the port can then be bound again while old connections
  // on it are still in TIME_WAIT.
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

int OpenListener(std::string_view text, std::string& error) {
  std::string host, port;
  if (!SplitHostPort(text, true, host, port, error)) return -1;
  std::vector<SocketAddress> addresses;
  if (host.empty()) {
    // IPv6 is listed first because the loop below keeps the first socket that listens, and that
    // one serves both families; the IPv4 address is tried only if it fails.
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
    return -1;
  }
  std::string why;
  for (const SocketAddress& address : addresses) {
    const int fd = Listen(address, why);
    if (fd >= 0) return fd;
  }
  // With several addresses, the reason given is that of the last one tried.
  error = "cannot listen on port " + port + ": " + why;
  return -1;
}

int AcceptCaller(int listener) {
  // The flags are given anew because on Linux an accepted socket does not inherit them from its
  // listener.
  const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd >= 0) SetNoDelay(fd);
  return fd;
}

void Refuse(int fd) {
  // Lingering for zero seconds makes close drop unsent data and send a reset instead of the normal
  // shutdown.
  const linger reset{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  close(fd);
}

}  // namespace kestrane
