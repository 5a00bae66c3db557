#pragma once
// Small helpers for the TCP lines: addresses, non-blocking sockets.
#include <sys/socket.h>

#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// "HOST:PORT", "[V6ADDR]:PORT" or, when `hostOptional`, "PORT" alone.
bool SplitHostPort(std::string_view text, bool hostOptional, std::string& host,
                   std::string& port, std::string& error);
// Every address of host:port (host empty: the wildcard addresses for listening).
bool Resolve(const std::string& host, const std::string& port, bool passive,
             std::vector<SocketAddress>& addresses, std::string& error);
// A new non-blocking, close-on-exec TCP socket for that address's family.
int NewStreamSocket(const SocketAddress& address);
// Every byte of the duel goes out at once, not gathered by Nagle's algorithm.
void SetNoDelay(int fd);
void SetNonBlocking(int fd);

}  // namespace kestrane
