// An emulated Hayes modem: the command interpreter (hayes.h) wired to
// sockets and the clock. "ATD host:port" dials over TCP, and with a listening
// port callers ring and are answered. With an exchange on the line a
// telephone number is dialled there, and with a number of its own the modem
// waits on it at the exchange while it answers by itself (S0): its callers
// ring as a listening port's do. Online, bytes pass through until the
// interpreter sees the escape. The carrier is a connection that has been
// answered or dialled.
#include <unistd.h>

#include <cctype>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line/byte_queue.h"
#include "platform/line/exchange_call.h"
#include "platform/line/hayes.h"
#include "platform/line/socket.h"
#include "platform/line/stream_line.h"
#include "platform/line/transports.h"

namespace kestrane {

namespace {

using Mode = Hayes::Mode;
using CallState = ExchangeCall::State;

// What is dialled is a telephone number when it has digits and nothing but
// digits, dashes and parentheses (the blanks are gone); a colon or a letter
// makes it a host.
bool IsTelephoneNumber(std::string_view dialled) {
  return dialled.find_first_of("0123456789") != std::string_view::npos &&
         dialled.find_first_not_of("0123456789-()") == std::string_view::npos;
}

class ModemLine final : public StreamLine {
 public:
  ModemLine(int listener, bool telnet, std::vector<SocketAddress> exchange, std::string number)
      : StreamLine(telnet),
        listener_(listener),
        exchange_(std::move(exchange)),
        number_(std::move(number)) {}
  ~ModemLine() override {
    AbandonDial();
    if (listener_ >= 0) close(listener_);
  }

  void Poll() override {
    StreamLine::Poll();
    Apply(hayes_.Tick(Now()));
  }

  bool CanSend() override { return hayes_.mode() == Mode::Data ? StreamLine::CanSend() : true; }

  // Online, the byte goes to the peer once the interpreter has watched it for
  // the escape (sending may find the peer gone, which ends the call).
  void Send(std::uint8_t byte) override {
    const bool online = hayes_.mode() == Mode::Data;
    Apply(hayes_.Byte(byte, Now()));
    if (online) StreamLine::Send(byte);
  }

  std::optional<std::uint8_t> Receive() override {
    // The modem's own texts first, then online data and what the peer of a
    // call that was up sent before it hung up; a caller's bytes wait until
    // the call is answered.
    // The NO CARRIER of a peer's hang-up follows its last bytes.
    if (!responses_.empty()) {
      if (untilCarrier_ > 0) --untilCarrier_;
      return responses_.Pop();
    }
    if (hayes_.mode() == Mode::Data || hayes_.mode() == Mode::Command) {
      if (auto byte = StreamLine::Receive()) return byte;
    }
    if (lostCarrier_) {
      lostCarrier_ = false;
      Put(hayes_.NoCarrier());
      if (!responses_.empty()) return responses_.Pop();
    }
    return std::nullopt;
  }

  // A new call's carrier rises as the last byte of its CONNECT line is taken.
  // The UART takes a byte only as it enters the receive register, at the
  // line's speed, so the program has the whole line before it sees the
  // carrier (a server's greeting then follows the line instead of echoing it
  // to the caller).
  bool Carrier() override { return hayes_.Carrier() && untilCarrier_ == 0; }

  void Configure(std::uint16_t divisor, std::uint8_t) override {
    hayes_.SetBaud(divisor == 0 ? 0u : 115200u / divisor);
  }

  void ModemControl(std::uint8_t mcr) override { Apply(hayes_.Dtr((mcr & 0x01) != 0)); }

  int WaitHandle() const override {
    if (hayes_.mode() == Mode::Data) return ReadHandle();
    if (hayes_.mode() == Mode::Dialling) return dialing_ >= 0 ? dialing_ : numberDial_.WaitHandle();
    return ownNumber_.WaitHandle() >= 0 ? ownNumber_.WaitHandle() : listener_;
  }

 private:
  void Put(std::string_view text) {
    for (char ch : text) responses_.Push(static_cast<std::uint8_t>(ch));
  }

  // The reply's text goes after what the UART has still to take; then its
  // actions are carried out.
  void Apply(const Hayes::Reply& reply) {
    const std::size_t ahead = responses_.size();
    Put(reply.text);
    for (const Hayes::Action& action : reply.actions) {
      switch (action.kind) {
        case Hayes::Action::Kind::Dial:
          Dial(action.target);
          break;
        case Hayes::Action::Kind::HangUp:
          Drop();
          break;
        case Hayes::Action::Kind::GoOnline:
          if (responses_.size() > ahead) untilCarrier_ = responses_.size();
          break;
      }
    }
  }

  void Maintain() override {
    if (hayes_.mode() == Mode::Dialling) ProgressDial();
    while (listener_ >= 0) {
      const int fd = AcceptCaller(listener_);
      if (fd < 0) break;
      Ring(fd);
    }
    WaitOnOwnNumber();
  }

  // A caller: it rings unless the modem is busy.
  void Ring(int fd) {
    if (!hayes_.Incoming(Now())) {
      Refuse(fd);  // busy
      return;
    }
    Connect(fd, fd, true, Telnet::Side::Answering);
  }

  // While the modem is idle and answers by itself it waits at the exchange
  // on its own number; whoever calls the number there rings.
  void WaitOnOwnNumber() {
    if (number_.empty()) return;
    if (hayes_.mode() != Mode::Command || !hayes_.AutoAnswers() || Connected()) {
      ownNumber_.HangUp();
      return;
    }
    const CallState state = ownNumber_.Progress();
    switch (state) {
      case CallState::Idle:
        if (LineMillis() >= nextWait_) ownNumber_.Start(exchange_, number_);
        break;
      case CallState::Calling:
      case CallState::Waiting:
        break;
      case CallState::Joined:
        Ring(ownNumber_.Take());
        break;
      case CallState::Busy:
      case CallState::Refused:
      case CallState::Lost:
        ownNumber_.HangUp();
        nextWait_ = LineMillis() + ExchangeCall::RedialMillis(state);
        break;
    }
  }

  // The peer hung up: what it sent in a call that was up is still delivered;
  // what a caller sent while its call rang or was being answered goes with it.
  void HungUp() override {
    const bool connected = hayes_.Carrier();
    lostCarrier_ = hayes_.PeerHungUp();
    if (!connected) DropReceived();
    Disconnect();
  }

  // Ends the call or the dial; what the peer sent and nobody read is dropped.
  void Drop() {
    AbandonDial();
    untilCarrier_ = 0;
    DropReceived();
    Disconnect();
  }

  void DropReceived() {
    while (StreamLine::Receive()) {
    }
  }

  // --- dialling ---

  void Dial(const std::string& target) {
    if (IsTelephoneNumber(target)) {
      DialNumber(target);
      return;
    }
    std::string host, port, error;
    addresses_.clear();
    if (!SplitHostPort(target, false, host, port, error) ||
        !Resolve(host, port, false, addresses_, error)) {
      Apply(hayes_.DialFailed());
      return;
    }
    nextAddress_ = 0;
    ProgressDial();
  }

  // A number is called at the exchange; without one nothing answers it.
  void DialNumber(std::string_view dialled) {
    std::string digits;
    for (const char ch : dialled) {
      if (std::isdigit(static_cast<unsigned char>(ch))) digits += ch;
    }
    if (exchange_.empty() || !IsExchangeNumber(digits)) {
      Apply(hayes_.DialFailed());
      return;
    }
    numberDial_.Start(exchange_, digits);
    ProgressDial();
  }

  // Moves the dial on: the connection begun settles, or the next address is
  // tried; when none is left, NO CARRIER. A number dialled at the exchange
  // is up once its partner is there; BUSY when the number is in a call.
  void ProgressDial() {
    if (numberDial_.state() != CallState::Idle) {
      const CallState state = numberDial_.Progress();
      if (state == CallState::Calling || state == CallState::Waiting) return;
      if (state == CallState::Joined) {
        Online(numberDial_.Take());
        return;
      }
      Drop();
      Apply(state == CallState::Busy ? hayes_.DialBusy() : hayes_.DialFailed());
      return;
    }
    for (;;) {
      if (dialing_ >= 0) {
        const ConnectState state = CheckConnect(dialing_, 0);
        if (state == ConnectState::Pending) return;
        if (state == ConnectState::Connected) {
          const int fd = dialing_;
          dialing_ = -1;
          SetNoDelay(fd);
          Online(fd);
          return;
        }
        AbandonDial();
      }
      if (nextAddress_ >= addresses_.size()) {
        Drop();
        Apply(hayes_.DialFailed());
        return;
      }
      dialing_ = BeginConnect(addresses_[nextAddress_++]);
    }
  }

  // The dial reached its peer on `fd`.
  void Online(int fd) {
    Connect(fd, fd, true, Telnet::Side::Calling);
    Apply(hayes_.Dialled(Now()));
  }

  void AbandonDial() {
    if (dialing_ >= 0) close(dialing_);
    dialing_ = -1;
    numberDial_.HangUp();
  }

  int listener_;
  Hayes hayes_;
  bool lostCarrier_ = false;  // a NO CARRIER waits for the peer's last bytes
  // Bytes the UART has still to take up to the last of a new call's CONNECT
  // line (earlier texts first); the carrier waits for them.
  std::size_t untilCarrier_ = 0;
  ByteQueue<1024> responses_;
  // Dialling.
  std::vector<SocketAddress> addresses_;
  std::size_t nextAddress_ = 0;
  int dialing_ = -1;
  // The exchange: numbers dialled, and the modem's own number.
  std::vector<SocketAddress> exchange_;
  std::string number_;
  ExchangeCall numberDial_;
  ExchangeCall ownNumber_;
  long long nextWait_ = 0;  // when the own number is called again
};

}  // namespace

std::unique_ptr<Line> MakeModemLine(const LineRequest& request, std::string& error) {
  std::vector<SocketAddress> exchange;
  if (!request.exchange.empty() && !ResolveExchange(request.exchange, exchange, error)) {
    return nullptr;
  }
  if (!request.number.empty() && !IsExchangeNumber(request.number)) {
    error = "bad number \"" + std::string(request.number) + "\" (1 to 20 digits)";
    return nullptr;
  }
  int listener = -1;
  if (!request.argument.empty()) {
    listener = OpenListener(request.argument, error);
    if (listener < 0) return nullptr;
  }
  return std::make_unique<ModemLine>(listener, request.telnet, std::move(exchange),
                                     std::string(request.number));
}

}  // namespace kestrane
