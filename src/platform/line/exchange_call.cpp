/*
 * Carries one call from connection attempt to joined socket as a state machine that the owner
 * steps by polling. Start stores the addresses and the request, and each Progress call then goes
 * as far as the socket allows: finish connecting, send the request, read status lines. Every
 * failure passes through Fail, which closes the socket and leaves the reason in the state until
 * HangUp or a new Start. Take is the one way the socket leaves without being closed.
 */
#include "platform/line/exchange_call.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/line/transports.h"

namespace kestrane {

namespace {

// A status line longer than this is no exchange's.
constexpr std::size_t kMaxStatus = 128;
constexpr std::size_t kMaxDigits = 20;
constexpr long long kUnreachableMillis = 250;
constexpr long long kRefusedMillis = 5000;

}  // namespace

bool IsExchangeNumber(std::string_view text) {
  return !text.empty() && text.size() <= kMaxDigits &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool ResolveExchange(std::string_view hostPort, std::vector<SocketAddress>& addresses,
                     std::string& error) {
  std::string host, port;
  return SplitHostPort(hostPort, false, host, port, error) &&
         Resolve(host, port, false, addresses, error);
}

void ExchangeCall::Start(const std::vector<SocketAddress>& exchange, std::string_view number) {
  HangUp();
  addresses_ = exchange;
  next_ = 0;
  request_ = "CALL " + std::string(number) + "\r\n";
  state_ = State::Calling;
  if (!NextAddress()) Fail(State::Lost);
}

ExchangeCall::State ExchangeCall::Progress() {
  // An address that fails or runs out of time gives way to the next within the same call, and each
  // gets its own full time-out. Once one connects, a later loss ends the call without trying the
  // rest.
  while (state_ == State::Calling && connecting_) {
    const ConnectState connect = CheckConnect(fd_, 0);
    if (connect == ConnectState::Pending) {
      if (LineMillis() - started_ < kConnectTimeoutMillis) return state_;
    } else if (connect == ConnectState::Connected) {
      connecting_ = false;
      SetNoDelay(fd_);
      break;
    }
    close(fd_);
    fd_ = -1;
    connecting_ = false;
    if (!NextAddress()) Fail(State::Lost);
  }
  if (state_ == State::Calling && !request_.empty()) SendRequest();
  // The state is tested again because SendRequest may just have failed and closed the socket.
  if (state_ == State::Calling || state_ == State::Waiting) ReadStatus();
  return state_;
}

long long ExchangeCall::RedialMillis(State ended) {
  return ended == State::Busy || ended == State::Refused ? kRefusedMillis : kUnreachableMillis;
}

int ExchangeCall::Take() {
  const int fd = state_ == State::Joined ? fd_ : -1;
  // Clearing the descriptor first keeps HangUp from closing the socket being handed over.
  if (fd >= 0) fd_ = -1;
  HangUp();
  return fd;
}

void ExchangeCall::HangUp() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  connecting_ = false;
  status_.clear();
  state_ = State::Idle;
}

void ExchangeCall::Fail(State why) {
  HangUp();
  // Set after HangUp, which would otherwise overwrite the reason with Idle.
  state_ = why;
}

// Begins connecting to the next address; false when none is left.
bool ExchangeCall::NextAddress() {
  while (next_ < addresses_.size()) {
    fd_ = BeginConnect(addresses_[next_++]);
    if (fd_ >= 0) {
      connecting_ = true;
      started_ = LineMillis();
      return true;
    }
  }
  return false;
}

void ExchangeCall::SendRequest() {
  // send() so that a vanished exchange gives EPIPE, not SIGPIPE.
  const ssize_t n = send(fd_, request_.data(), request_.size(), MSG_NOSIGNAL);
  if (n > 0) {
    // A short send keeps the rest for the next Progress: if 5 bytes of "CALL 42\r\n" go out,
    // "42\r\n" remains.
    request_.erase(0, static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    Fail(State::Lost);
  }
}

// Reads the exchange's answers up to the end of the CONNECT line.
void ExchangeCall::ReadStatus() {
  while (state_ == State::Calling || state_ == State::Waiting) {
    char byte = 0;
    const ssize_t n = recv(fd_, &byte, 1, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
      Fail(State::Lost);
      return;
    }
    if (byte != '\n') {
      // 128 characters before the newline are accepted, a carriage return included; one more
      // refuses the call.
      if (status_.size() == kMaxStatus) {
        Fail(State::Refused);
        return;
      }
      status_ += byte;
      continue;
    }
    if (!status_.empty() && status_.back() == '\r') status_.pop_back();
    const std::string status = std::move(status_);
    status_.clear();
    // A second WAITING falls through to Refused, while CONNECT is accepted with or without a
    // WAITING before it.
    if (status == "WAITING" && state_ == State::Calling) {
      state_ = State::Waiting;
    } else if (status == "CONNECT") {
      state_ = State::Joined;
    } else {
      // BUSY, TIMEOUT, ERROR with its reason, or a stranger's words.
      Fail(status == "BUSY" ? State::Busy : State::Refused);
    }
  }
}

}  // namespace kestrane
