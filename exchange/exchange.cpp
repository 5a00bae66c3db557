/*
 * Accepts connections, reads one CALL request from each and pairs callers by number, then copies
 * bytes between the two until the call ends. Impl holds the shared tables (numbers, per-address
 * counts, live parties), while a Party drives one connection as a state machine. A connection goes
 * from Accept and Admit to Party::Start, through the optional WebSocket upgrade to its request,
 * and then Dial makes it wait, joins it or turns it away. Joined bytes go from a side's ring
 * through Forward to its partner. Pending handlers hold shared pointers to their party, so a party
 * is destroyed, and uncounted in Left, once its last operation has finished. The code takes no
 * locks and relies on handlers running one at a time.
 */
#include "exchange.h"

#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <list>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "request.h"

namespace kestrane::exchange {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;
using WebSocket = websocket::stream<tcp::socket>;

// How long a side that is hung up has to read its last bytes and the
// exchange's own final line, and a refused caller to finish its handshake.
constexpr auto kLinger = std::chrono::seconds(2);
// Refusals being sent at once, beyond the connection limits; past this a
// caller over a limit is hung up without a word.
constexpr std::size_t kRefusalsAtOnce = 64;
// Caps both the read buffer and the parser's header limit, so an upgrade request with a longer
// header fails in OnHandshake instead of growing memory.
constexpr std::uint32_t kHandshakeHeader = 4096;

// Formats a duration for the log with one decimal: 12340 ms becomes "12.3 s".
std::string Seconds(Clock::duration d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(d).count());
  return text;
}

// A listener that takes both IP versions sees an IPv4 caller as a v4-mapped IPv6 address. Turning
// it back makes that caller count against the same per-address limits, and read the same in the
// log, as on an IPv4 listener.
asio::ip::address Plain(const asio::ip::address& a) {
  if (a.is_v6() && a.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
  }
  return a;
}

const char* Name(Transport transport) { return transport == Transport::kTcp ? "tcp" : "ws"; }

// IPv6 hosts get brackets so that the port's colon can be told from those of the address.
std::string Describe(const tcp::endpoint& e) {
  const asio::ip::address a = Plain(e.address());
  const std::string host = a.is_v6() ? "[" + a.to_string() + "]" : a.to_string();
  return host + ":" + std::to_string(e.port());
}

// Errors that mean the other end left, as opposed to a fault in between. The answer affects just
// the wording of the log line.
bool IsHangUp(const error_code& ec) {
  return ec == asio::error::eof || ec == websocket::error::closed ||
         ec == asio::error::connection_reset;
}

// Whether a Sec-WebSocket-Protocol list offers "binary".
bool OffersBinary(std::string_view list) {
  // For "chat, binary" the first pass cuts "chat" at the comma and leaves " binary"; the second
  // trims the space and matches. The match is exact and case-sensitive, and an empty list offers
  // nothing.
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item == "binary") return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// Bytes read from one side and not yet written to the other. A read fills
// the free space after the bytes held while a write takes them from the
// front, so both can be under way at once.
class Ring {
 public:
  explicit Ring(std::size_t capacity)
      : data_(std::make_unique<char[]>(capacity)), capacity_(capacity) {}

  bool empty() const { return size_ == 0; }
  bool full() const { return size_ == capacity_; }
  // The free space in one contiguous piece, so it may be less than all of it. With capacity 4096,
  // start_ 1000 and size_ 500 it is the 2596 bytes from 1500. With start_ 4000 and size_ 200 the
  // held bytes wrap, end is 4200, and it is the 3896 bytes from 104. A full ring gives a
  // zero-length buffer, so check full() before reading.
  asio::mutable_buffer Free() {
    const std::size_t end = start_ + size_;
    if (end >= capacity_) return {data_.get() + end - capacity_, capacity_ - size_};
    return {data_.get() + end, capacity_ - end};
  }
  // The oldest held bytes up to the array's end. With start_ 4000 and size_ 200 in 4096 bytes it
  // gives 96; after Taken(96) start_ is 0 and the next call gives the other 104. Draining the ring
  // can therefore take two rounds.
  asio::const_buffer Held() const {
    return {data_.get() + start_, std::min(size_, capacity_ - start_)};
  }
  // Call with what a read into Free() returned; n must not exceed that buffer's size.
  void Added(std::size_t n) { size_ += n; }
  void Taken(std::size_t n) {
    start_ = (start_ + n) % capacity_;
    size_ -= n;
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_;
  std::size_t start_ = 0;
  std::size_t size_ = 0;
};

}  // namespace

class Party;

// Shared by the Exchange handle, the parties and the pending handlers, so it outlives the handle
// while connections are still closing.
class Exchange::Impl : public std::enable_shared_from_this<Impl> {
 public:
  Impl(asio::io_context& io, const Limits& limits, std::function<void(const std::string&)> log)
      : io_(io), limits_(limits), log_(std::move(log)), sweep_(io) {}

  void Listen(Transport transport, const tcp::endpoint& endpoint);
  void Shutdown();

  // For the parties.
  asio::io_context& io() { return io_; }
  const Limits& limits() const { return limits_; }
  // One buffer for all parties that are discarding. Their reads may overwrite each other, which is
  // harmless because nobody looks at the contents.
  asio::mutable_buffer scratch() { return asio::buffer(scratch_); }
  void Log(const std::string& line) { log_(line); }
  void Dial(const std::shared_ptr<Party>& caller, const std::string& number);
  // The caller no longer waits on its number, or its call on it has ended.
  void Release(Party& party);
  void Left(Party& party);

 private:
  // Accept's handlers keep a reference to this object, so it must not move; listeners_ is a
  // std::list for that reason.
  struct Listener {
    Listener(asio::io_context& io, Transport t) : acceptor(io), retry(io), transport(t) {}
    tcp::acceptor acceptor;
    asio::steady_timer retry;  // after an accept fails (out of descriptors)
    Transport transport;
  };
  // An entry exists while someone waits on the number or a call is on it, never both: Dial empties
  // waiting as it sets in_call. A free number has no entry.
  struct Number {
    std::shared_ptr<Party> waiting;
    bool in_call = false;
  };
  // Counts for one caller address, keyed by the text that Plain yields. connections covers
  // admitted callers, while dials also includes refused attempts.
  struct Address {
    std::size_t connections = 0;
    Clock::time_point window;  // when the current minute of dials began
    std::size_t dials = 0;
  };

  void Accept(Listener& listener);
  void Admit(tcp::socket socket, Transport transport);
  void Sweep();

  asio::io_context& io_;
  Limits limits_;
  std::function<void(const std::string&)> log_;
  std::list<Listener> listeners_;
  asio::steady_timer sweep_;
  std::unordered_map<std::string, Number> numbers_;
  std::shared_ptr<Party> open_table_;  // the caller of 0 who waits for the next
  std::unordered_map<std::string, Address> addresses_;
  // Plain pointers that own nothing. Admit adds a party and its destructor removes it through
  // Left, so each one here can still give out a shared_ptr.
  std::unordered_set<Party*> parties_;
  std::size_t connections_ = 0;  // admitted, not counting refusals
  std::size_t refusing_ = 0;
  bool stopping_ = false;
  std::array<char, 4096> scratch_;  // where what a hung-up side still sends is dropped
};

// One connection, from its first byte to its close.
class Party : public std::enable_shared_from_this<Party> {
 public:
  Party(std::shared_ptr<Exchange::Impl> exchange, tcp::socket socket, Transport transport,
        std::string who, std::string address, std::string refusal)
      : exchange_(std::move(exchange)),
        stream_(std::in_place_type<tcp::socket>, std::move(socket)),
        transport_(transport),
        who_(std::move(who)),
        address_(std::move(address)),
        refusal_(std::move(refusal)),
        ring_(exchange_->limits().buffer),
        timer_(exchange_->io()),
        throttle_(exchange_->io()),
        stall_(exchange_->io()),
        tokens_(static_cast<double>(exchange_->limits().rate)),
        refilled_(Clock::now()) {}
  // Tables are uncounted here rather than in Close, so a connection still lingering goes on
  // counting against the limits.
  ~Party() { exchange_->Left(*this); }

  const std::string& address() const { return address_; }
  bool refused() const { return !refusal_.empty(); }
  const std::string& number() const { return number_; }
  bool holds_number() const { return holds_number_; }
  void let_go_of_number() { holds_number_ = false; }

  void Start() {
    // A refused caller gets just the short linger time, as it has nothing to do but finish its
    // handshake and read the reason.
    ArmTimer(refused() ? Clock::duration(kLinger)
                       : Clock::duration(exchange_->limits().request_timeout));
    if (transport_ == Transport::kWebSocket) {
      state_ = State::kHandshake;
      ReadHandshake();
    } else {
      Begin();
    }
  }

  // The number is free: wait for its second caller.
  void Wait() {
    // Reading goes on while it waits, so that a hang-up is noticed. Bytes sent early stay in the
    // ring, up to its capacity, and go to the partner once that one has had its CONNECT.
    state_ = State::kWaiting;
    holds_number_ = true;
    waiting_since_ = Clock::now();
    Send("WAITING");
    ArmTimer(exchange_->limits().wait_timeout);
    ReadMore();
  }

  // Links two callers of one number; first is the one who waited. Each then owns a reference to
  // the other, a cycle that Close breaks by resetting partner_.
  static void Join(const std::shared_ptr<Party>& first, const std::shared_ptr<Party>& second) {
    const Clock::time_point now = Clock::now();
    first->waited_ = now - first->waiting_since_;
    for (const auto& [self, other] : {std::pair{first, second}, std::pair{second, first}}) {
      self->partner_ = other;
      self->state_ = State::kJoined;
      self->holds_number_ = true;
      self->joined_at_ = now;
      // A joined side has no overall time-out. From here on time is limited just for a write it
      // does not take, by ArmStall.
      self->timer_.cancel();
    }
    first->first_ = true;
    first->Send("CONNECT");
    second->Send("CONNECT");
    // The first side usually has a read pending from its wait, in which case this does nothing and
    // that read completes as a joined one. The second side has just used up its request read and
    // needs a new one.
    first->ReadMore();
    second->ReadMore();
  }

  // Sends the status line that ends this caller's attempt, then hangs up.
  void Finish(const std::string& status, const std::string& why) {
    // Frees the number at once, so that a new caller need not wait for this connection to close. A
    // caller told BUSY holds no number, so the call in progress keeps its entry.
    exchange_->Release(*this);
    exchange_->Log("caller " + who_ + ": " + why);
    state_ = State::kRefusing;
    ArmTimer(kLinger);
    Send(status);
    // If a read is still pending, OnRead sees the new state when it completes and starts
    // discarding then. Two reads at once on one stream are not allowed.
    if (!reading_) Discard();
  }

  void Stop() {
    switch (state_) {
      case State::kHandshake:
        exchange_->Log("caller " + who_ + ": hung up in its handshake, server shutting down");
        Close();
        break;
      case State::kRequest:
      case State::kWaiting:
        Finish("ERROR server shutting down", "ERROR server shutting down");
        break;
      case State::kJoined:
        // This closes the partner as well, whose own Stop then finds it closing and does nothing.
        EndCall("server shutting down");
        break;
      case State::kRefusing:
      case State::kClosing:
      case State::kClosed:
        break;
    }
  }

 private:
  enum class State {
    kHandshake,  // WebSocket: the HTTP upgrade
    kRequest,    // reading "CALL <number>"
    kWaiting,    // for the number's second caller
    kJoined,
    kRefusing,  // sending a final status line
    kClosing,   // hung up, letting the other end read what it was sent
    kClosed,
  };
  // Must live until the asynchronous read, and the write of the refusal if there is one, have
  // finished, so it sits on the heap, owned by the party.
  struct Handshake {
    beast::flat_buffer buffer{kHandshakeHeader};
    http::request_parser<http::empty_body> parser;
    http::response<http::string_body> refusal;
  };

  // The TCP socket under either kind of stream. A WebSocket caller's stream_ is a plain socket too
  // until its upgrade request has been read.
  tcp::socket& socket() {
    if (auto* ws = std::get_if<WebSocket>(&stream_)) return beast::get_lowest_layer(*ws);
    return std::get<tcp::socket>(stream_);
  }

  template <class Handler>
  void ReadSome(asio::mutable_buffer buffer, Handler&& handler) {
    if (auto* ws = std::get_if<WebSocket>(&stream_)) {
      ws->async_read_some(buffer, std::forward<Handler>(handler));
    } else {
      std::get<tcp::socket>(stream_).async_read_some(buffer, std::forward<Handler>(handler));
    }
  }

  template <class Handler>
  void Write(asio::const_buffer buffer, Handler&& handler) {
    if (auto* ws = std::get_if<WebSocket>(&stream_)) {
      ws->async_write(buffer, std::forward<Handler>(handler));
    } else {
      asio::async_write(std::get<tcp::socket>(stream_), buffer, std::forward<Handler>(handler));
    }
  }

  // Setting a new expiry cancels the earlier wait, so a party has one of these time-outs at a
  // time. What it means is decided by state_ when it fires.
  void ArmTimer(Clock::duration after) {
    timer_.expires_after(after);
    timer_.async_wait([self = shared_from_this()](const error_code& ec) {
      if (!ec) self->OnTimer();
    });
  }

  void OnTimer() {
    switch (state_) {
      case State::kHandshake:
      case State::kRequest:
        if (refused()) {
          Close();
        } else {
          Finish("ERROR request too slow", "ERROR request too slow");
        }
        break;
      case State::kWaiting:
        Finish("TIMEOUT",
               "TIMEOUT on " + number_ + " after " + Seconds(Clock::now() - waiting_since_));
        break;
      case State::kRefusing:
        Close();
        break;
      case State::kClosing:
        ForceClose();
        break;
      case State::kJoined:
      case State::kClosed:
        break;
    }
  }

  void ReadHandshake() {
    handshake_ = std::make_unique<Handshake>();
    handshake_->parser.header_limit(kHandshakeHeader);
    http::async_read(
        socket(), handshake_->buffer, handshake_->parser,
        [self = shared_from_this()](const error_code& ec, std::size_t) { self->OnHandshake(ec); });
  }

  void OnHandshake(const error_code& ec) {
    if (state_ != State::kHandshake) return;
    if (ec) {
      exchange_->Log("caller " + who_ + ": no WebSocket handshake (" + ec.message() + ")");
      Close();
      return;
    }
    const auto& request = handshake_->parser.get();
    // Bytes left after the header were sent before the upgrade was accepted. They would sit in
    // this buffer, where the WebSocket stream never looks, so such a request is turned away.
    if (!websocket::is_upgrade(request) || handshake_->buffer.size() != 0) {
      exchange_->Log("caller " + who_ + ": not a WebSocket handshake");
      auto& response = handshake_->refusal;
      response.version(request.version());
      response.result(http::status::bad_request);
      response.set(http::field::server, "kestrane-exchange");
      response.set(http::field::content_type, "text/plain");
      response.keep_alive(false);
      response.body() = "This port of kestrane-exchange takes WebSocket calls only.\n";
      response.prepare_payload();
      state_ = State::kRefusing;
      http::async_write(
          socket(), response,
          [self = shared_from_this()](const error_code&, std::size_t) { self->Close(); });
      return;
    }
    const beast::string_view offered = request[http::field::sec_websocket_protocol];
    const bool binary = OffersBinary(std::string_view(offered.data(), offered.size()));
    // Moved out first because emplace destroys the socket held in the variant before it builds the
    // WebSocket from its argument.
    tcp::socket plain = std::move(std::get<tcp::socket>(stream_));
    auto& ws = stream_.emplace<WebSocket>(std::move(plain));
    ws.set_option(websocket::stream_base::decorator([binary](websocket::response_type& response) {
      response.set(http::field::server, "kestrane-exchange");
      // A server may pick a subprotocol only from those the client offered.
      if (binary) response.set(http::field::sec_websocket_protocol, "binary");
    }));
    // The messages of one direction are one stream of bytes, of any length.
    ws.read_message_max(0);
    ws.auto_fragment(false);
    // Callers' bytes need not be valid UTF-8, which text messages require.
    ws.binary(true);
    ws.async_accept(request, [self = shared_from_this()](const error_code& acceptEc) {
      // The timer or Stop may have moved the party on while the accept was pending.
      if (self->state_ != State::kHandshake) return;
      self->handshake_.reset();
      if (acceptEc) {
        self->exchange_->Log("caller " + self->who_ + ": WebSocket handshake failed (" +
                             acceptEc.message() + ")");
        self->Close();
        return;
      }
      self->Begin();
    });
  }

  void Begin() {
    state_ = State::kRequest;
    if (refused()) {
      Finish("ERROR " + refusal_, "ERROR " + refusal_);
      return;
    }
    reading_ = true;
    ReadSome(ring_.Free(), [self = shared_from_this()](const error_code& ec, std::size_t n) {
      self->OnRead(ec, n);
    });
  }

  void ReadMore() {
    // One read at a time, and none while over the rate or without room. Because it checks all this
    // itself, it can be called whenever one of these conditions may have changed. Leaving bytes
    // unread in a full ring lets TCP slow the sender down.
    if (reading_ || hung_up_ || throttled_ || ring_.full()) return;
    if (state_ != State::kWaiting && state_ != State::kJoined && state_ != State::kRequest) return;
    reading_ = true;
    ReadSome(ring_.Free(), [self = shared_from_this()](const error_code& ec, std::size_t n) {
      self->OnRead(ec, n);
    });
  }

  // Reads and drops what a side sends once it is being hung up, so that its
  // kernel does not answer with a reset that would lose what it was sent.
  void Discard() {
    reading_ = true;
    ReadSome(exchange_->scratch(), [self = shared_from_this()](const error_code& ec, std::size_t) {
      self->reading_ = false;
      if (self->state_ != State::kRefusing && self->state_ != State::kClosing) return;
      if (!ec) {
        self->Discard();
      } else if (self->state_ == State::kClosing && self->transport_ == Transport::kTcp) {
        self->ForceClose();
      }
    });
  }

  // A read may complete in a later state than the one it began in, such as begun waiting and
  // finished joined, so what happens depends on the state now.
  void OnRead(const error_code& ec, std::size_t n) {
    reading_ = false;
    switch (state_) {
      case State::kRequest:
        if (ec) {
          exchange_->Log("caller " + who_ + ": hung up before its request");
          Close();
          return;
        }
        ring_.Added(n);
        Consume(n);
        OnRequestBytes();
        return;
      case State::kWaiting:
      case State::kJoined:
        if (ec) {
          HungUp(ec);
          return;
        }
        ring_.Added(n);
        Consume(n);
        Forward(shared_from_this());
        ReadMore();
        return;
      case State::kRefusing:
      case State::kClosing:
        if (!ec) {
          // The bytes of this last read are dropped by never being added to the ring.
          Discard();
        } else if (state_ == State::kClosing && transport_ == Transport::kTcp) {
          ForceClose();
        }
        return;
      case State::kHandshake:
      case State::kClosed:
        return;
    }
  }

  void OnRequestBytes() {
    // Nothing has been taken from the ring yet, so start_ is 0 and this one piece holds all that
    // was received.
    const asio::const_buffer held = ring_.Held();
    const Request request =
        ParseRequest(std::string_view(static_cast<const char*>(held.data()), held.size()));
    switch (request.kind) {
      case Request::Kind::kIncomplete:
        ReadMore();
        return;
      case Request::Kind::kTooLong:
        Finish("ERROR request too long", "ERROR request too long");
        return;
      case Request::Kind::kMalformed:
        Finish("ERROR malformed request, expected CALL <number>", "ERROR malformed request");
        return;
      case Request::Kind::kCall:
        // Bytes that came after the request stay in the ring as the first data of the call.
        ring_.Taken(request.length);
        // Set before dialling, since Release and the log lines look the number up here.
        number_ = request.number;
        exchange_->Dial(shared_from_this(), number_);
        return;
    }
  }

  // Holds back the next read while this side is over its rate.
  void Consume(std::size_t n) {
    const auto rate = static_cast<double>(exchange_->limits().rate);
    const Clock::time_point now = Clock::now();
    // A token bucket that holds one second's worth and may go negative. At a rate of 16384 with
    // 1000 tokens left, a read of 4096 leaves -3096, so the next read waits 3096 / 16384, about
    // 0.19 s. Bytes already read are still forwarded without delay.
    tokens_ =
        std::min(rate, tokens_ + std::chrono::duration<double>(now - refilled_).count() * rate);
    tokens_ -= static_cast<double>(n);
    refilled_ = now;
    if (tokens_ >= 0) return;
    throttled_ = true;
    throttle_.expires_after(std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(-tokens_ / rate)));
    throttle_.async_wait([self = shared_from_this()](const error_code& ec) {
      if (ec) return;
      self->throttled_ = false;
      self->ReadMore();
    });
  }

  void HungUp(const error_code& ec) {
    const std::string why = IsHangUp(ec) ? "hung up" : "lost (" + ec.message() + ")";
    if (state_ == State::kWaiting) {
      exchange_->Release(*this);
      exchange_->Log("caller " + who_ + ": " + why + " waiting on " + number_ + " after " +
                     Seconds(Clock::now() - waiting_since_));
      Close();
      return;
    }
    // Stops further reads. An end of stream counts as hanging up even if this side could still
    // receive, so the call ends as soon as its own bytes are delivered.
    hung_up_ = true;
    why_ = who_ + " " + why;
    // What it sent before it hung up still goes to its partner first.
    if (ring_.empty()) EndCall(why_);
  }

  void Send(const std::string& status) {
    // A stream takes one write at a time, and sending_ must not change while it is being written.
    // A CONNECT that comes while WAITING is still going out is therefore queued.
    if (writing_) {
      queued_ += status + "\r\n";
      return;
    }
    sending_ = status + "\r\n";
    SendNow();
  }

  void SendNow() {
    writing_ = true;
    Write(asio::buffer(sending_),
          [self = shared_from_this()](const error_code& ec, std::size_t) { self->OnSent(ec); });
  }

  void OnSent(const error_code& ec) {
    writing_ = false;
    if (ec) {
      if (state_ == State::kJoined) {
        EndCall(who_ + " lost (" + ec.message() + ")");
      } else if (state_ == State::kWaiting) {
        HungUp(ec);
      } else if (state_ == State::kRefusing) {
        Close();
      }
      return;
    }
    if (!queued_.empty()) {
      // The swap hands over all queued lines as one write and keeps both strings' storage in use.
      sending_.swap(queued_);
      queued_.clear();
      SendNow();
      return;
    }
    if (state_ == State::kRefusing) {
      // Closing waits until the final line and anything queued before it have been written.
      Close();
    } else if (state_ == State::kJoined) {
      // The last status line of a joined side is its CONNECT: from here on
      // the partner's bytes follow it.
      connected_ = true;
      Forward(partner_);
    }
  }

  // Writes what `from` holds to its partner, one write at a time. A TCP
  // partner's socket almost always takes it whole at once, so it is written
  // here; only what the socket does not take waits for it, as an operation.
  static void Forward(std::shared_ptr<Party> from) {
    // Safe to call at any time: it returns unless there is a joined pair, held bytes and a partner
    // free to be written to. Whoever finishes a write to that partner must call it again, or held
    // bytes would stay put.
    if (!from || from->state_ != State::kJoined || from->ring_.empty()) return;
    const std::shared_ptr<Party> to = from->partner_;
    if (!to || to->writing_ || !to->connected_) return;
    if (to->transport_ == Transport::kTcp) {
      while (!from->ring_.empty()) {
        const asio::const_buffer held = from->ring_.Held();
        error_code ec;
        // Does not block, because Admit put the socket in non-blocking mode.
        const std::size_t n = std::get<tcp::socket>(to->stream_).write_some(held, ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) break;
        if (ec) {
          to->EndCall(to->who_ + " lost (" + ec.message() + ")");
          return;
        }
        if (!from->Passed(n)) return;
        if (n < held.size()) break;  // the socket's buffer is full
      }
      // Room in the ring again for what its side sends.
      from->ReadMore();
      if (from->ring_.empty()) return;
    }
    to->writing_ = true;
    to->writing_since_ = Clock::now();
    to->ArmStall();
    // The handler's copy of from keeps the ring alive during the write. The bytes are taken from
    // the ring only on completion, so reads in the meantime cannot overwrite them.
    to->Write(from->ring_.Held(), [from, to](const error_code& ec, std::size_t n) {
      to->writing_ = false;
      if (to->state_ != State::kJoined) return;
      if (ec) {
        to->EndCall(to->who_ + " lost (" + ec.message() + ")");
        return;
      }
      if (!from->Passed(n)) return;
      Forward(from);
      from->ReadMore();
    });
  }

  // Drops the n bytes its partner has been written; false when that ends
  // the call, this side having hung up.
  bool Passed(std::size_t n) {
    ring_.Taken(n);
    sent_ += n;
    if (hung_up_ && ring_.empty()) {
      EndCall(why_);
      return false;
    }
    return true;
  }

  // One timer for the writes to this side, set again only when it runs out.
  void ArmStall() {
    // Saves setting a timer for each write. With 60 s allowed, a timer set at 0 s fires at 60 s;
    // if the write then pending began at 50 s, only 10 s have passed and it is set again for 110
    // s. If no write is pending it lapses until the next one.
    if (stall_armed_) return;
    stall_armed_ = true;
    stall_.expires_at(writing_since_ + exchange_->limits().stall_timeout);
    stall_.async_wait([self = shared_from_this()](const error_code& ec) {
      self->stall_armed_ = false;
      if (ec || self->state_ != State::kJoined || !self->writing_) return;
      if (Clock::now() - self->writing_since_ >= self->exchange_->limits().stall_timeout) {
        self->EndCall(self->who_ + " stopped reading");
        return;
      }
      self->ArmStall();
    });
  }

  void EndCall(const std::string& why) {
    if (state_ != State::kJoined) return;
    // Kept in a local because Close resets partner_, which may be the last easy way to reach the
    // other side.
    const std::shared_ptr<Party> other = partner_;
    const Party& first = first_ ? *this : *other;
    const Party& second = first_ ? *other : *this;
    exchange_->Log("call " + number_ + ": " + first.who_ + " waited " + Seconds(first.waited_) +
                   " for " + second.who_ + "; ended after " + Seconds(Clock::now() - joined_at_) +
                   ", " + std::to_string(first.sent_) + " and " + std::to_string(second.sent_) +
                   " bytes sent: " + why);
    exchange_->Release(*this);
    // Release has already removed the number's entry. Without this, the other side's Close would
    // release the number a second time and could erase the entry of a new call begun on it.
    other->let_go_of_number();
    Close();
    other->Close();
  }

  void Close() {
    // Makes repeated calls harmless: the write, the timer and the partner may each lead here.
    if (state_ == State::kClosing || state_ == State::kClosed) return;
    exchange_->Release(*this);
    state_ = State::kClosing;
    partner_.reset();
    throttle_.cancel();
    stall_.cancel();
    ArmTimer(kLinger);
    // async_close sends a close frame and reads until the peer's arrives, so no discarding is
    // needed. The timer cuts this short if the peer never answers.
    if (auto* ws = std::get_if<WebSocket>(&stream_); ws && ws->is_open()) {
      ws->async_close(websocket::close_code::normal,
                      [self = shared_from_this()](const error_code&) { self->ForceClose(); });
      return;
    }
    error_code ignored;
    // Ends only the sending direction, so the peer can read what is still on its way and then sees
    // the end of the stream.
    socket().shutdown(tcp::socket::shutdown_send, ignored);
    if (!reading_) Discard();
  }

  // Closing the socket and cancelling the timer completes the pending operations, whose handlers
  // then let go of the party so that it can be destroyed.
  void ForceClose() {
    state_ = State::kClosed;
    timer_.cancel();
    error_code ignored;
    socket().close(ignored);
  }

  std::shared_ptr<Exchange::Impl> exchange_;
  // Starts as a TCP socket for both transports; OnHandshake replaces it with a WebSocket on that
  // same socket.
  std::variant<tcp::socket, WebSocket> stream_;
  Transport transport_;
  std::string who_;      // as the log names it
  std::string address_;  // its address, as the limits count it
  std::string refusal_;  // why it is refused before it is heard
  std::unique_ptr<Handshake> handshake_;
  State state_ = State::kRequest;
  std::string number_;
  // True while waiting or in a call. It makes Release act once per party and keeps callers who
  // never got the number from freeing it.
  bool holds_number_ = false;
  Ring ring_;
  bool reading_ = false;
  bool writing_ = false;
  bool connected_ = false;  // CONNECT sent: the partner's bytes may follow
  bool throttled_ = false;
  bool stall_armed_ = false;
  bool hung_up_ = false;  // the call ends once what it sent is written
  bool first_ = false;    // of the call's two, it waited
  std::string why_;
  std::string sending_;
  std::string queued_;
  std::shared_ptr<Party> partner_;
  asio::steady_timer timer_;  // the request, wait and linger time-outs
  asio::steady_timer throttle_;
  asio::steady_timer stall_;
  double tokens_;  // bytes it may send now
  Clock::time_point refilled_;
  Clock::time_point waiting_since_;
  Clock::duration waited_{};
  Clock::time_point joined_at_;
  Clock::time_point writing_since_;
  // Bytes delivered to the partner, not bytes received; the request line is not included.
  std::uint64_t sent_ = 0;

  friend class Exchange::Impl;
};

void Exchange::Impl::Listen(Transport transport, const tcp::endpoint& endpoint) {
  Listener& listener = listeners_.emplace_back(io_, transport);
  try {
    listener.acceptor.open(endpoint.protocol());
    listener.acceptor.set_option(tcp::acceptor::reuse_address(true));
    if (endpoint.address().is_v6() && endpoint.address().is_unspecified()) {
      // Lets one listener on the IPv6 wildcard address take IPv4 callers as well.
      listener.acceptor.set_option(asio::ip::v6_only(false));
    }
    listener.acceptor.bind(endpoint);
    listener.acceptor.listen(asio::socket_base::max_listen_connections);
  } catch (...) {
    // Removes the half-set-up listener, so a failed Listen leaves nothing behind and the caller
    // may try another endpoint.
    listeners_.pop_back();
    throw;
  }
  Log(std::string("listening for ") + Name(transport) + " on " +
      Describe(listener.acceptor.local_endpoint()));
  // The periodic sweep starts with the first listener and then keeps itself going; starting it for
  // each would only reset its timer.
  if (listeners_.size() == 1) Sweep();
  Accept(listener);
}

void Exchange::Impl::Accept(Listener& listener) {
  listener.acceptor.async_accept(
      [self = shared_from_this(), &listener](const error_code& ec, tcp::socket socket) {
        // Shutdown has closed the acceptor; returning here ends the accept loop.
        if (!listener.acceptor.is_open()) return;
        if (!ec) {
          self->Admit(std::move(socket), listener.transport);
          self->Accept(listener);
          return;
        }
        // Out of descriptors, most likely: try again in a while rather than
        // spin on the listening socket.
        listener.retry.expires_after(std::chrono::milliseconds(100));
        listener.retry.async_wait([self, &listener](const error_code& retryEc) {
          if (!retryEc && listener.acceptor.is_open()) self->Accept(listener);
        });
      });
}

void Exchange::Impl::Admit(tcp::socket socket, Transport transport) {
  error_code ec;
  const tcp::endpoint remote = socket.remote_endpoint(ec);
  // The caller is already gone, and the socket closes as it goes out of scope.
  if (ec) return;
  // Sends small pieces at once instead of gathering them, which suits callers who exchange short
  // messages.
  socket.set_option(tcp::no_delay(true), ec);
  // Lets what a joined side sends be written to its partner at once, never
  // blocking the loop.
  socket.non_blocking(true, ec);
  const std::string key = Plain(remote.address()).to_string();
  Address& address = addresses_[key];
  const Clock::time_point now = Clock::now();
  if (now - address.window >= std::chrono::minutes(1)) {
    address.window = now;
    address.dials = 0;
  }
  // Counted before the check and for refused attempts too. With a limit of 60 the 61st dial in a
  // window is refused, and further tries in that window do not help.
  ++address.dials;
  std::string refusal;
  if (stopping_) {
    refusal = "server shutting down";
  } else if (connections_ >= limits_.connections) {
    refusal = "too many connections";
  } else if (address.connections >= limits_.per_address) {
    refusal = "too many connections from this address";
  } else if (address.dials > limits_.dials_per_minute) {
    refusal = "too many dial attempts from this address this minute";
  }
  if (!refusal.empty()) {
    if (refusing_ >= kRefusalsAtOnce) return;  // the socket closes here
    // A refused caller counts here and nowhere else. Left undoes exactly one of these two
    // branches, going by refused(), so the two must stay in step.
    ++refusing_;
  } else {
    ++connections_;
    ++address.connections;
  }
  auto party = std::make_shared<Party>(shared_from_this(), std::move(socket), transport,
                                       Name(transport) + std::string(" ") + Describe(remote), key,
                                       std::move(refusal));
  parties_.insert(party.get());
  party->Start();
}

void Exchange::Impl::Left(Party& party) {
  parties_.erase(&party);
  if (party.refused()) {
    --refusing_;
    return;
  }
  --connections_;
  // The entry is still there, because Sweep keeps addresses with open connections.
  if (auto it = addresses_.find(party.address()); it != addresses_.end()) {
    --it->second.connections;
  }
}

// Forgets the addresses that hold no connection and dialled over a minute ago.
void Exchange::Impl::Sweep() {
  const Clock::time_point now = Clock::now();
  // Dropping such an entry loses nothing, since Admit would start a new minute for it anyway.
  std::erase_if(addresses_, [now](const auto& entry) {
    return entry.second.connections == 0 && now - entry.second.window >= std::chrono::minutes(1);
  });
  sweep_.expires_after(std::chrono::minutes(1));
  sweep_.async_wait([self = shared_from_this()](const error_code& ec) {
    if (!ec) self->Sweep();
  });
}

void Exchange::Impl::Dial(const std::shared_ptr<Party>& caller, const std::string& number) {
  // Number 0 is never busy: callers are paired in order of arrival, so of four, the first two are
  // joined and then the last two. It has no entry in numbers_.
  if (number == "0") {
    if (open_table_) {
      Party::Join(std::exchange(open_table_, nullptr), caller);
    } else {
      open_table_ = caller;
      caller->Wait();
    }
    return;
  }
  // Creates the entry if the number is free; the last branch then fills it, so no empty entry
  // stays behind.
  Number& line = numbers_[number];
  if (line.in_call) {
    caller->Finish("BUSY", "BUSY on " + number);
  } else if (line.waiting) {
    line.in_call = true;
    // The table gives up its reference here, since during the call the two parties hold each
    // other.
    Party::Join(std::exchange(line.waiting, nullptr), caller);
  } else {
    line.waiting = caller;
    caller->Wait();
  }
}

void Exchange::Impl::Release(Party& party) {
  if (!party.holds_number()) return;
  party.let_go_of_number();
  if (party.number() == "0") {
    // Just the caller still waiting clears the table. One already joined through 0 must not remove
    // whoever waits there now.
    if (open_table_.get() == &party) open_table_.reset();
    return;
  }
  auto it = numbers_.find(party.number());
  if (it == numbers_.end()) return;
  // During a call either side's release frees the number; otherwise only the party that waits on
  // it may.
  if (it->second.in_call || it->second.waiting.get() == &party) numbers_.erase(it);
}

void Exchange::Impl::Shutdown() {
  if (stopping_) return;
  stopping_ = true;
  for (Listener& listener : listeners_) {
    error_code ignored;
    listener.acceptor.close(ignored);
    listener.retry.cancel();
  }
  // A pending sweep or retry timer would keep io_context::run from returning.
  sweep_.cancel();
  Log("shutting down: " + std::to_string(parties_.size()) + " connections to end");
  std::vector<std::shared_ptr<Party>> parties;
  // Taken as shared pointers first, because stopping a party may destroy it and so change parties_
  // during the loop.
  for (Party* party : parties_) parties.push_back(party->shared_from_this());
  for (const auto& party : parties) party->Stop();
}

Exchange::Exchange(asio::io_context& io, const Limits& limits,
                   std::function<void(const std::string&)> log)
    : impl_(std::make_shared<Impl>(io, limits, std::move(log))) {}

// Drops this handle's reference and stops nothing: pending handlers hold their own, so call
// Shutdown to end the listeners and calls.
Exchange::~Exchange() = default;

void Exchange::Listen(Transport transport, const tcp::endpoint& endpoint) {
  impl_->Listen(transport, endpoint);
}

void Exchange::Shutdown() { impl_->Shutdown(); }

}  // namespace kestrane::exchange
