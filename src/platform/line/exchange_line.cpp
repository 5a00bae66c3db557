// A line that calls a number at an exchange and is joined with whoever calls
// the same number. The carrier is low while the call waits for its partner,
// high once joined, low again when either side hangs up; a call that is busy,
// timed out, refused or lost is placed again after a pause, as a TCP line
// reconnects.
#include <string>
#include <vector>

#include "platform/line/exchange_call.h"
#include "platform/line/socket.h"
#include "platform/line/stream_line.h"
#include "platform/line/transports.h"

namespace kestrane {

namespace {

class ExchangeLine final : public StreamLine {
 public:
  ExchangeLine(std::vector<SocketAddress> exchange, std::string number)
      : StreamLine(false), exchange_(std::move(exchange)), number_(std::move(number)) {}

  int WaitHandle() const override { return Connected() ? ReadHandle() : call_.WaitHandle(); }

 private:
  void Maintain() override {
    if (Connected()) return;
    const ExchangeCall::State state = call_.Progress();
    switch (state) {
      case ExchangeCall::State::Idle:
        if (LineMillis() >= nextCall_) call_.Start(exchange_, number_);
        break;
      case ExchangeCall::State::Calling:
      case ExchangeCall::State::Waiting:
        break;
      case ExchangeCall::State::Joined: {
        const int fd = call_.Take();
        Connect(fd, fd, true, Telnet::Side::Calling);
        break;
      }
      case ExchangeCall::State::Busy:
      case ExchangeCall::State::Refused:
      case ExchangeCall::State::Lost:
        call_.HangUp();
        nextCall_ = LineMillis() + ExchangeCall::RedialMillis(state);
        break;
    }
  }

  // The partner or the exchange hung up: the number is called again.
  void HungUp() override {
    Disconnect();
    nextCall_ = LineMillis() + ExchangeCall::RedialMillis(ExchangeCall::State::Lost);
  }

  std::vector<SocketAddress> exchange_;
  std::string number_;
  ExchangeCall call_;
  long long nextCall_ = 0;
};

}  // namespace

std::unique_ptr<Line> MakeExchangeLine(const LineRequest& request, std::string& error) {
  const std::string_view where = request.argument;
  const std::size_t slash = where.rfind('/');
  if (slash == std::string_view::npos) {
    error = "expected HOST:PORT/NUMBER";
    return nullptr;
  }
  const std::string_view number = where.substr(slash + 1);
  if (!IsExchangeNumber(number)) {
    error = "bad number \"" + std::string(number) + "\" (1 to 20 digits)";
    return nullptr;
  }
  std::vector<SocketAddress> exchange;
  if (!ResolveExchange(where.substr(0, slash), exchange, error)) return nullptr;
  return std::make_unique<ExchangeLine>(std::move(exchange), std::string(number));
}

}  // namespace kestrane
