#pragma once
// A caller of the exchange as a client program is one: over plain TCP, or
// over WebSocket (Beast's client, subprotocol binary). Every wait is
// bounded.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace kestrane::test {

enum class Via { kTcp, kWebSocket };
const char* Name(Via via);

class Caller {
 public:
  using Duration = std::chrono::milliseconds;
  static constexpr Duration kPatience{5000};

  // Connects from `source` (a loopback address) to 127.0.0.1:port, and
  // shakes hands over WebSocket; text frames instead of binary ones when
  // `text` is set.
  Caller(Via via, int port, bool text = false, const char* source = "127.0.0.1");
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  bool connected() const { return connected_; }
  // Sends the bytes (over WebSocket, as one message); false when it failed.
  bool Send(std::string_view bytes, Duration patience = kPatience);
  // The next line ended by CR LF, without its end; empty on time-out or hang-up.
  std::string Line(Duration patience = kPatience);
  // The next `count` bytes, or fewer on time-out or hang-up.
  std::string Read(std::size_t count, Duration patience = kPatience);
  // Whatever arrives within `patience`.
  std::string Drain(Duration patience);
  // Whether the exchange hangs up within `patience` (what arrives meanwhile
  // is dropped).
  bool HungUp(Duration patience = kPatience);
  // Closes this end.
  void Close();

 private:
  // Reads once into pending_; false on time-out, hang-up or error.
  bool Fill(Duration patience);
  template <class Op>
  bool Run(Op&& op, Duration patience);

  boost::asio::io_context io_;
  std::variant<boost::asio::ip::tcp::socket,
               boost::beast::websocket::stream<boost::asio::ip::tcp::socket>>
      stream_;
  bool connected_ = false;
  bool ended_ = false;      // hung up, or closed here
  bool timed_out_ = false;  // the last operation ran out of patience
  std::string pending_;
};

class ExchangeServer;

// Calls `number` at the exchange and checks its first answer.
std::unique_ptr<Caller> Dial(ExchangeServer& exchange, Via via, const std::string& number,
                             const std::string& expect, const char* source = "127.0.0.1");

}  // namespace kestrane::test
