#include "platform/line/stream_line.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/line/transports.h"

namespace kestrane {

class StreamLine::Output final : public Telnet::Sink {
 public:
  explicit Output(StreamLine& line) : line_(line) {}
  void Put(std::span<const std::uint8_t> command) override {
    if (line_.tx_.room() < command.size()) return;
    for (const std::uint8_t byte : command) line_.tx_.Push(byte);
  }

 private:
  StreamLine& line_;
};

StreamLine::~StreamLine() { Disconnect(); }

void StreamLine::Connect(int in, int out, bool owned, Telnet::Side side) {
  Disconnect();
  in_ = in;
  out_ = out;
  owned_ = owned;
  rx_.clear();
  tx_.clear();
  readCredit_ = kReadBurst * kReadNanos;
  lastRefill_ = Now();
  if (telnet_) {
    Output output(*this);
    codec_.Start(side, output);
    Flush();
  }
}

void StreamLine::Disconnect() {
  if (owned_) {
    if (in_ >= 0) close(in_);
    if (out_ >= 0 && out_ != in_) close(out_);
  }
  in_ = out_ = -1;
  owned_ = false;
  tx_.clear();  // what was received before a hang-up is still delivered
}

void StreamLine::Poll() {
  Maintain();
  if (!Connected()) return;
  Flush();
  if (Connected()) Fill();
}

bool StreamLine::CanSend() {
  if (!Connected()) return true;  // no cable: the byte vanishes
  if (tx_.size() >= kCanSendBelow) Flush();
  return tx_.size() < kCanSendBelow;
}

void StreamLine::Send(std::uint8_t byte) {
  if (!Connected()) return;
  if (telnet_ && byte == Telnet::kIac) tx_.Push(byte);
  tx_.Push(byte);
  Flush();  // at once: the duel's lock-step waits on every byte
}

std::optional<std::uint8_t> StreamLine::Receive() {
  if (rx_.empty()) return std::nullopt;
  return rx_.Pop();
}

void StreamLine::Flush() {
  while (Connected() && !tx_.empty()) {
    std::size_t length = 0;
    const std::uint8_t* bytes = tx_.Front(length);
    // send() on a socket so that a vanished peer gives EPIPE, not SIGPIPE.
    ssize_t n = send(out_, bytes, length, MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = write(out_, bytes, length);
    if (n > 0) {
      tx_.Drop(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    HungUp();
    return;
  }
}

Micros StreamLine::Now() const { return clock_ ? clock_->Now() : LineMillis() * 1000; }

void StreamLine::Refill() {
  const Micros now = Now();
  const std::int64_t full = static_cast<std::int64_t>(kReadBurst) * kReadNanos;
  if (now > lastRefill_) readCredit_ = std::min(full, readCredit_ + (now - lastRefill_) * 1000);
  lastRefill_ = now;
}

void StreamLine::Fill() {
  std::array<std::uint8_t, 4096> chunk{};
  Refill();
  while (Connected() && rx_.room() > 0 && readCredit_ >= kReadNanos) {
    // Telnet never makes more data bytes than it reads, so this never
    // overfills the queue.
    const auto allowed = static_cast<std::size_t>(readCredit_ / kReadNanos);
    const std::size_t want = std::min({rx_.room(), chunk.size(), allowed});
    const ssize_t n = read(in_, chunk.data(), want);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
      HungUp();
      return;
    }
    Output output(*this);
    const std::size_t before = rx_.size();
    for (ssize_t i = 0; i < n; ++i) {
      std::uint8_t data = 0;
      if (!telnet_) {
        rx_.Push(chunk[static_cast<std::size_t>(i)]);
      } else if (codec_.Decode(chunk[static_cast<std::size_t>(i)], data, output)) {
        rx_.Push(data);
      }
    }
    // Data bytes are held to the line's pace by the queue the UART drains;
    // the rest by the allowance.
    readCredit_ -=
        static_cast<std::int64_t>(n - static_cast<ssize_t>(rx_.size() - before)) * kReadNanos;
    if (telnet_) Flush();
    if (static_cast<std::size_t>(n) < want) return;
  }
}

}  // namespace kestrane
