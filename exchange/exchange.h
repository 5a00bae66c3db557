#pragma once
// The exchange: callers dial a number over TCP or WebSocket, two callers of
// the same number are joined, and every byte passes between them unchanged
// until one hangs up. Everything a caller can make it hold is bounded by
// Limits. Runs on one io_context, on the thread that runs it.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace kestrane::exchange {

struct Limits {
  std::size_t connections = 4096;     // at once, in all
  std::size_t per_address = 16;       // at once, from one address
  std::size_t dials_per_minute = 60;  // connections begun by one address in a minute
  std::size_t buffer = 4096;          // bytes held per direction of a call
  std::size_t rate = 16384;           // bytes per second per direction
  std::chrono::milliseconds request_timeout{10'000};
  std::chrono::milliseconds wait_timeout{600'000};
  // A write that a caller does not take within this ends the call.
  std::chrono::milliseconds stall_timeout{60'000};
};

enum class Transport { kTcp, kWebSocket };

class Exchange {
 public:
  // Writes one line per event to log (each line whole, ended by a newline).
  Exchange(boost::asio::io_context& io, const Limits& limits,
           std::function<void(const std::string&)> log);
  ~Exchange();
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  // Starts accepting callers; throws boost::system::system_error when the
  // address cannot be listened on.
  void Listen(Transport transport, const boost::asio::ip::tcp::endpoint& endpoint);
  // Stops accepting, refuses the callers not yet in a call and ends the
  // calls; io_context::run returns once the last connection has closed.
  void Shutdown();

  class Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace kestrane::exchange
