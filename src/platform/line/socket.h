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
bool SplitHostPort(std::string_view text, bool hostOptional, std::string& host, std::string& port,
                   std::string& error);
// Every address of host:port (host empty: the wildcard addresses for listening).
bool Resolve(const std::string& host, const std::string& port, bool passive,
             std::vector<SocketAddress>& addresses, std::string& error);
// A new non-blocking, close-on-exec TCP socket for that address's family.
int NewStreamSocket(const SocketAddress& address);
// Every byte of the duel goes out at once, not gathered by Nagle's algorithm.
void SetNoDelay(int fd);
void SetNonBlocking(int fd);

// A non-blocking connection begun to `address`: its socket, or -1 when it
// failed at once.
int BeginConnect(const SocketAddress& address);
enum class ConnectState { Pending, Connected, Failed };
// How a connection begun by BeginConnect stands, after waiting up to
// `waitMillis` for it to settle.
ConnectState CheckConnect(int fd, int waitMillis);

// A listening socket on "[ADDR:]PORT"; without an address, on every local
// address (IPv6 and IPv4). -1 with `error` set on failure.
int OpenListener(std::string_view text, std::string& error);
// The next caller waiting on `listener` (non-blocking, without delay), or -1.
int AcceptCaller(int listener);
// Turns a caller away at once with a reset, not left waiting.
void Refuse(int fd);

}  // namespace kestrane
