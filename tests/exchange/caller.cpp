/*
 * Turns asynchronous Asio operations into blocking calls with a time limit, over a plain TCP
 * socket or a WebSocket stream on top of one. Run drives io_ on the calling thread until one
 * operation completes, so a Caller serves one thread at a time. Fill adds what a read brings to
 * pending_, and the reading methods take from there, so bytes read too far wait for the next call.
 * A failed read sets ended_; one that merely ran late sets timed_out_ instead.
 */
#include "exchange/caller.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include "support/exchange.h"

namespace kestrane::test {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using WebSocket = websocket::stream<tcp::socket>;

const char* Name(Via via) { return via == Via::kTcp ? "tcp" : "ws"; }

Caller::Caller(Via via, int port, bool text, const char* source)
    : stream_(std::in_place_type<tcp::socket>, io_) {
  auto& socket = std::get<tcp::socket>(stream_);
  error_code ec;
  socket.open(tcp::v4(), ec);
  // A failed open shows here too, as a closed socket cannot be bound. Port 0 lets the system pick
  // one.
  socket.bind(tcp::endpoint(asio::ip::make_address(source), 0), ec);
  if (ec) return;
  socket.connect(
      tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
  if (ec) return;
  if (via == Via::kTcp) {
    connected_ = true;
    return;
  }
  // emplace destroys the socket that stream_ holds, so it is moved out first; `socket` must not be
  // used after that.
  tcp::socket plain = std::move(socket);
  auto& ws = stream_.emplace<WebSocket>(std::move(plain));
  ws.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
    request.set(boost::beast::http::field::sec_websocket_protocol, "binary");
  }));
  ws.binary(!text);
  websocket::response_type response;
  connected_ = Run(
      [&](auto done) {
        ws.async_handshake(response, "127.0.0.1:" + std::to_string(port), "/",
                           [done](const error_code& handshakeEc) { done(!handshakeEc); });
      },
      kPatience);
  if (connected_ && response[boost::beast::http::field::sec_websocket_protocol] != "binary") {
    connected_ = false;
  }
}

// Runs one asynchronous operation for at most `patience`: `op` is given
// done(bool), which it calls when the operation completes.
template <class Op>
bool Caller::Run(Op&& op, Duration patience) {
  // The completion handler writes to these two locals, and operations use their callers' buffers,
  // so Run may not return before the handler has run.
  bool finished = false;
  bool ok = false;
  // A context that ran out of work stays stopped, and run_for would return at once without this.
  io_.restart();
  op([&finished, &ok](bool success) {
    finished = true;
    ok = success;
  });
  io_.run_for(patience);
  // Settled before the cancelling below, which makes finished true as well.
  timed_out_ = !finished;
  // Cancelled until it ends: a composed operation (a whole write) may be
  // between two of its steps, and start the next one after a cancel. A
  // WebSocket operation cancelled closes the stream; so be it, the test has
  // failed already.
  while (!finished) {
    error_code ignored;
    std::visit([&](auto& s) { boost::beast::get_lowest_layer(s).cancel(ignored); }, stream_);
    io_.restart();
    io_.run_for(Duration(10));
  }
  return finished && ok;
}

bool Caller::Send(std::string_view bytes, Duration patience) {
  const asio::const_buffer buffer(bytes.data(), bytes.size());
  return Run(
      [&](auto done) {
        auto handler = [done](const error_code& ec, std::size_t) { done(!ec); };
        if (auto* ws = std::get_if<WebSocket>(&stream_)) {
          ws->async_write(buffer, handler);
        } else {
          // Goes on until all bytes are out; a socket's own write may stop after some.
          asio::async_write(std::get<tcp::socket>(stream_), buffer, handler);
        }
      },
      patience);
}

bool Caller::Fill(Duration patience) {
  if (ended_) return false;
  char chunk[4096];
  std::size_t got = 0;
  const bool ok = Run(
      [&](auto done) {
        auto handler = [done, &got](const error_code& ec, std::size_t n) {
          got = n;
          done(!ec);
        };
        std::visit([&](auto& s) { s.async_read_some(asio::buffer(chunk), handler); }, stream_);
      },
      patience);
  // Done after a failure too: got is then 0 or counts what still came in.
  pending_.append(chunk, got);
  if (!ok && !timed_out_) ended_ = true;
  return ok;
}

// One deadline covers all the reads. From "WAITING\r\nCONNECT\r\n" it returns "WAITING" and erases
// 7 + 2 bytes, leaving the rest for the next call. An unfinished line stays in pending_. An empty
// line and a failure both return an empty string.
std::string Caller::Line(Duration patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  std::size_t end;
  while ((end = pending_.find("\r\n")) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<Duration>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Fill(left)) return {};
  }
  std::string line = pending_.substr(0, end);
  pending_.erase(0, end + 2);
  return line;
}

std::string Caller::Read(std::size_t count, Duration patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (pending_.size() < count) {
    const auto left =
        std::chrono::duration_cast<Duration>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Fill(left)) break;
  }
  // substr stops at the end, so a short read returns all there is and erases just that.
  std::string bytes = pending_.substr(0, count);
  pending_.erase(0, bytes.size());
  return bytes;
}

std::string Caller::Drain(Duration patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<Duration>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Fill(left)) break;
  }
  return std::exchange(pending_, {});
}

bool Caller::HungUp(Duration patience) {
  if (ended_) return true;
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    pending_.clear();
    const auto left =
        std::chrono::duration_cast<Duration>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // A time-out means the connection was still open; any other failure counts as the hang-up.
    if (!Fill(left)) return !timed_out_;
  }
}

// A WebSocket gets its closing handshake before the socket goes, and the outcome is ignored.
// pending_ is kept, so bytes already read can still be taken with Read.
void Caller::Close() {
  error_code ignored;
  if (auto* ws = std::get_if<WebSocket>(&stream_)) {
    Run(
        [&](auto done) {
          ws->async_close(websocket::close_code::normal,
                          [done](const error_code& ec) { done(!ec); });
        },
        kPatience);
  }
  std::visit([&](auto& s) { boost::beast::get_lowest_layer(s).close(ignored); }, stream_);
  ended_ = true;
}

// Returns the caller even when a check fails, since EXPECT does not leave the function. An answer
// that never came shows as an empty line.
std::unique_ptr<Caller> Dial(ExchangeServer& exchange, Via via, const std::string& number,
                             const std::string& expect, const char* source) {
  auto caller = std::make_unique<Caller>(
      via, via == Via::kTcp ? exchange.tcp_port() : exchange.ws_port(), false, source);
  EXPECT_TRUE(caller->connected());
  caller->Send("CALL " + number + "\r\n");
  EXPECT_EQ(caller->Line(), expect) << "calling " << number << " over " << Name(via);
  return caller;
}

}  // namespace kestrane::test
