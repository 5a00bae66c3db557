// An emulated Hayes modem. Offline it takes AT commands from the UART and
// answers with result codes; "ATD host:port" dials over TCP, and with a
// listening port it rings for callers and answers them (ATA, or by itself at
// the ring that S0 names). Online, bytes pass through until "+++" framed by
// the guard time brings back the command mode. The carrier is a connection
// that has been answered or dialled.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "platform/line/byte_queue.h"
#include "platform/line/socket.h"
#include "platform/line/stream_line.h"
#include "platform/line/transports.h"

namespace kestrane {

namespace {

// S-registers the modem acts on.
constexpr std::size_t kAutoAnswer = 0;   // answer at this ring; 0 never
constexpr std::size_t kEscapeChar = 2;
constexpr std::size_t kReturnChar = 3;
constexpr std::size_t kLineFeedChar = 4;
constexpr std::size_t kBackspaceChar = 5;
constexpr std::size_t kCarrierWait = 7;  // seconds a dial may take
constexpr std::size_t kGuardTime = 12;   // fiftieths of a second around "+++"
constexpr std::size_t kRegisters = 28;
constexpr std::array<std::uint8_t, kRegisters> kDefaultRegisters = [] {
  std::array<std::uint8_t, kRegisters> r{};
  r[kEscapeChar] = '+';
  r[kReturnChar] = 13;
  r[kLineFeedChar] = 10;
  r[kBackspaceChar] = 8;
  r[kCarrierWait] = 50;
  r[kGuardTime] = 50;
  return r;
}();

constexpr Micros kRingInterval = 6'000'000;
// From picking up a ringing line to the carrier: the two modems' handshake.
constexpr Micros kAnswerTime = 2'000'000;
constexpr std::size_t kMaxCommand = 64;

enum class Result { Ok = 0, Connect = 1, Ring = 2, NoCarrier = 3, Error = 4 };
constexpr std::array<const char*, 5> kResultText = {"OK", "CONNECT", "RING", "NO CARRIER",
                                                    "ERROR"};

// Numeric codes of the extended CONNECT results.
struct ConnectCode {
  unsigned baud;
  int code;
};
constexpr std::array<ConnectCode, 5> kConnectCodes = {
    {{1200, 5}, {2400, 10}, {4800, 11}, {9600, 12}, {19200, 14}}};

class ModemLine final : public StreamLine {
 public:
  ModemLine(int listener, bool telnet) : StreamLine(telnet), listener_(listener) {}
  ~ModemLine() override {
    AbandonDial();
    if (listener_ >= 0) close(listener_);
  }

  void SetClock(const Clock& clock) override { clock_ = &clock; }

  void Poll() override {
    StreamLine::Poll();
    const Micros now = Now();
    switch (mode_) {
      case Mode::Data:
        if (plus_ == 3 && now - lastSent_ >= Guard()) {
          plus_ = 0;
          mode_ = Mode::OnlineCommand;
          Report(Result::Ok);
        }
        break;
      case Mode::Dialling:
        if (now - dialStart_ >= static_cast<Micros>(registers_[kCarrierWait]) * 1'000'000) {
          Drop();
          Report(Result::NoCarrier);
        }
        break;
      case Mode::Answering:
        if (now >= answerAt_) Online(true);
        break;
      case Mode::Ringing:
        if (now >= nextRing_) {
          Report(Result::Ring);
          ++rings_;
          nextRing_ = now + kRingInterval;
          if (registers_[kAutoAnswer] != 0 && rings_ >= registers_[kAutoAnswer]) Answer();
        }
        break;
      default:
        break;
    }
  }

  bool CanSend() override { return mode_ == Mode::Data ? StreamLine::CanSend() : true; }

  void Send(std::uint8_t byte) override {
    switch (mode_) {
      case Mode::Data:
        WatchEscape(byte);
        StreamLine::Send(byte);
        break;
      case Mode::Dialling:
      case Mode::Answering:
        // Any byte stops the dial or the answer.
        Drop();
        Report(Result::NoCarrier);
        break;
      default:
        CommandByte(byte);
        break;
    }
  }

  std::optional<std::uint8_t> Receive() override {
    // The modem's own texts first, then online data and what a peer sent
    // before it hung up; a caller's bytes wait until the call is answered.
    // The NO CARRIER of a peer's hang-up follows its last bytes.
    if (!responses_.empty()) {
      if (ahead_ > 0) {
        --ahead_;
      } else if (announcing_) {
        if (Now() < nextAnnounced_) return std::nullopt;
        nextAnnounced_ = Now() + CharacterTime();
      }
      const std::uint8_t byte = responses_.Pop();
      if (responses_.empty()) announcing_ = false;
      return byte;
    }
    if (mode_ == Mode::Data || mode_ == Mode::Command) {
      if (auto byte = StreamLine::Receive()) return byte;
    }
    if (lostCarrier_) {
      lostCarrier_ = false;
      Report(Result::NoCarrier);
      if (!responses_.empty()) return responses_.Pop();
    }
    return std::nullopt;
  }

  // A new call's CONNECT line comes at the line's speed and its carrier rises
  // as the last byte is taken, so the program has read the whole line before
  // it sees the carrier (a server's greeting then follows the line instead of
  // echoing it to the caller).
  bool Carrier() override {
    return (mode_ == Mode::Data || mode_ == Mode::OnlineCommand) && !announcing_;
  }

  Micros NextByteDue() const override {
    return announcing_ && ahead_ == 0 ? nextAnnounced_ : -1;
  }

  void Configure(std::uint16_t divisor, std::uint8_t) override {
    baud_ = divisor == 0 ? 0u : 115200u / divisor;
  }

  // Dropping DTR hangs up.
  void ModemControl(std::uint8_t mcr) override {
    const bool dtr = (mcr & 0x01) != 0;
    if (dtr_ && !dtr && OffHook()) {
      Drop();
      Report(Result::NoCarrier);
    }
    dtr_ = dtr;
  }

  int WaitHandle() const override {
    if (mode_ == Mode::Data) return ReadHandle();
    if (mode_ == Mode::Dialling) return dialing_;
    return listener_;
  }

 private:
  enum class Mode { Command, Dialling, Ringing, Answering, Data, OnlineCommand };

  // Dialling or in a call. A caller that rings has not been answered: the
  // line is still on the hook.
  bool OffHook() const {
    return mode_ == Mode::Dialling || mode_ == Mode::Answering || mode_ == Mode::Data ||
           mode_ == Mode::OnlineCommand;
  }

  Micros Now() const { return clock_ ? clock_->Now() : LineMillis() * 1000; }
  Micros Guard() const { return static_cast<Micros>(registers_[kGuardTime]) * 20'000; }
  // One character of ten bits at the UART's speed.
  Micros CharacterTime() const { return 10'000'000 / std::max(baud_, 50u); }

  void Maintain() override {
    if (mode_ == Mode::Dialling) ProgressDial();
    while (listener_ >= 0) {
      const int fd = AcceptCaller(listener_);
      if (fd < 0) break;
      if (mode_ != Mode::Command) {
        Refuse(fd);  // busy
        continue;
      }
      Connect(fd, fd, true, Telnet::Side::Answering);
      mode_ = Mode::Ringing;
      rings_ = 0;
      nextRing_ = Now();
    }
  }

  // The peer hung up: what it sent before is still delivered. A caller who
  // gives up while it rings leaves nothing to report.
  void HungUp() override {
    lostCarrier_ = mode_ == Mode::Answering || mode_ == Mode::Data || mode_ == Mode::OnlineCommand;
    Disconnect();
    mode_ = Mode::Command;
    plus_ = 0;
  }

  // Ends the call or the dial, back to the offline command mode; what the
  // peer sent and nobody read is dropped.
  void Drop() {
    AbandonDial();
    announcing_ = false;
    ahead_ = 0;
    while (StreamLine::Receive()) {
    }
    Disconnect();
    mode_ = Mode::Command;
    plus_ = 0;
  }

  // Online, for a new call (`fresh`) or back from the command mode.
  void Online(bool fresh) {
    mode_ = Mode::Data;
    plus_ = 0;
    lastSent_ = Now();
    const std::size_t ahead = responses_.size();
    Report(Result::Connect);
    if (fresh && responses_.size() > ahead) {
      announcing_ = true;
      ahead_ = ahead;
      nextAnnounced_ = Now();
    }
  }

  void Answer() {
    if (mode_ == Mode::Ringing) {
      mode_ = Mode::Answering;
      answerAt_ = Now() + kAnswerTime;
    } else {
      Report(mode_ == Mode::Command ? Result::NoCarrier : Result::Error);
    }
  }

  // "+++": the first escape character after a guard time of silence, the
  // next two within the guard time; the guard time after them is watched in
  // Poll. The characters themselves go to the peer as well.
  void WatchEscape(std::uint8_t byte) {
    const Micros now = Now();
    const Micros quiet = now - lastSent_;
    const bool escape = byte == registers_[kEscapeChar];
    if (escape && plus_ == 0 && quiet >= Guard()) {
      plus_ = 1;
    } else if (escape && plus_ > 0 && plus_ < 3 && quiet < Guard()) {
      ++plus_;
    } else {
      plus_ = 0;
    }
    lastSent_ = now;
  }

  // --- dialling ---

  void Dial(std::string_view dial) {
    // A tone or pulse letter and blanks around the number mean nothing here.
    std::size_t i = dial.find_first_not_of(' ');
    if (i != std::string_view::npos && (std::toupper(dial[i]) == 'T' || std::toupper(dial[i]) == 'P')) {
      ++i;
    }
    std::string target;
    for (; i < dial.size(); ++i) {
      if (dial[i] != ' ') target += dial[i];
    }
    std::string host, port, error;
    addresses_.clear();
    if (Connected()) {
      Report(Result::Error);
      return;
    }
    if (!SplitHostPort(target, false, host, port, error) ||
        !Resolve(host, port, false, addresses_, error)) {
      Report(Result::NoCarrier);
      return;
    }
    nextAddress_ = 0;
    dialStart_ = Now();
    mode_ = Mode::Dialling;
    ProgressDial();
  }

  // Moves the dial on: the connection begun settles, or the next address is
  // tried; when none is left, NO CARRIER.
  void ProgressDial() {
    for (;;) {
      if (dialing_ >= 0) {
        const ConnectState state = CheckConnect(dialing_, 0);
        if (state == ConnectState::Pending) return;
        if (state == ConnectState::Connected) {
          const int fd = dialing_;
          dialing_ = -1;
          SetNoDelay(fd);
          Connect(fd, fd, true, Telnet::Side::Calling);
          Online(true);
          return;
        }
        AbandonDial();
      }
      if (nextAddress_ >= addresses_.size()) {
        Drop();
        Report(Result::NoCarrier);
        return;
      }
      dialing_ = BeginConnect(addresses_[nextAddress_++]);
    }
  }

  void AbandonDial() {
    if (dialing_ >= 0) close(dialing_);
    dialing_ = -1;
  }

  // --- commands ---

  void CommandByte(std::uint8_t byte) {
    if (echo_) responses_.Push(byte);
    if (byte == registers_[kReturnChar]) {
      const std::string line = command_;
      command_.clear();
      Execute(line);
    } else if (byte == registers_[kBackspaceChar]) {
      if (!command_.empty()) command_.pop_back();
    } else if (byte >= 32 && byte < 127) {
      // A line too long for the modem's buffer is refused as a whole.
      if (command_.size() <= kMaxCommand) command_ += static_cast<char>(byte);
    }
  }

  // The digits at `i` as a number (0 when there are none); `i` moves past them.
  static unsigned Number(std::string_view line, std::size_t& i) {
    unsigned value = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
      value = std::min(value * 10 + static_cast<unsigned>(line[i++] - '0'), 1000u);
    }
    return value;
  }

  void Execute(std::string_view line) {
    // Whatever stands before "AT" is not for the modem; a line without it
    // gets no answer.
    std::size_t i = 0;
    while (i + 1 < line.size() &&
           !(std::toupper(line[i]) == 'A' && std::toupper(line[i + 1]) == 'T')) {
      ++i;
    }
    if (i + 1 >= line.size()) return;
    if (line.size() > kMaxCommand) {
      Report(Result::Error);
      return;
    }
    i += 2;
    while (i < line.size()) {
      const char letter = static_cast<char>(std::toupper(line[i++]));
      switch (letter) {
        case ' ':
          break;
        case 'A':
          Answer();
          return;
        case 'D':
          Dial(line.substr(i));
          return;
        case 'Z':
          Reset();
          Report(Result::Ok);
          return;
        case 'E':
          echo_ = Number(line, i) != 0;
          break;
        case 'V':
          verbose_ = Number(line, i) != 0;
          break;
        case 'Q':
          quiet_ = Number(line, i) == 1;
          break;
        case 'X':
          extended_ = Number(line, i) != 0;
          break;
        case 'L':
        case 'M':
          Number(line, i);  // the loudspeaker: none here
          break;
        case 'H':
          if (Number(line, i) == 0 && OffHook()) Drop();
          break;
        case 'O':
          Number(line, i);
          if (mode_ != Mode::OnlineCommand) {
            Report(Result::Error);
          } else {
            Online(false);
          }
          return;
        case 'S':
          if (!Register(line, i)) {
            Report(Result::Error);
            return;
          }
          break;
        case '&':
          // The extended settings (&C, &D, &F, &K, &W ...) are taken; &F
          // brings back the factory settings.
          if (i < line.size() && std::toupper(line[i]) == 'F') Reset();
          if (i < line.size()) ++i;
          Number(line, i);
          break;
        default:
          Report(Result::Error);
          return;
      }
    }
    Report(Result::Ok);
  }

  // "Sn=v" sets a register, "Sn?" shows it; `i` stands after the S.
  bool Register(std::string_view line, std::size_t& i) {
    const unsigned n = Number(line, i);
    if (n >= kRegisters || i >= line.size()) return false;
    if (line[i] == '?') {
      ++i;
      const std::string value = std::to_string(registers_[n]);
      Text(std::string(3 - std::min<std::size_t>(value.size(), 3), '0') + value);
      return true;
    }
    if (line[i] != '=') return false;
    ++i;
    const unsigned value = Number(line, i);
    if (value > 255) return false;
    registers_[n] = static_cast<std::uint8_t>(value);
    return true;
  }

  void Reset() {
    if (OffHook()) Drop();
    registers_ = kDefaultRegisters;
    echo_ = verbose_ = extended_ = true;
    quiet_ = false;
  }

  // --- results ---

  void Put(std::string_view text) {
    for (char ch : text) responses_.Push(static_cast<std::uint8_t>(ch));
  }
  std::string LineEnd() const {
    return {static_cast<char>(registers_[kReturnChar]), static_cast<char>(registers_[kLineFeedChar])};
  }

  // An information line, framed like a verbose result.
  void Text(std::string_view text) {
    if (verbose_) Put(LineEnd());
    Put(text);
    Put(LineEnd());
  }

  void Report(Result result) {
    if (quiet_) return;
    std::string text = kResultText[static_cast<std::size_t>(result)];
    int code = static_cast<int>(result);
    if (result == Result::Connect && extended_ && baud_ > 300) {
      text += " " + std::to_string(baud_);
      for (const ConnectCode& c : kConnectCodes) {
        if (c.baud == baud_) code = c.code;
      }
    }
    if (verbose_) {
      Put(LineEnd() + text + LineEnd());
    } else {
      Put(std::to_string(code) + static_cast<char>(registers_[kReturnChar]));
    }
  }

  const Clock* clock_ = nullptr;
  int listener_;
  Mode mode_ = Mode::Command;
  std::array<std::uint8_t, kRegisters> registers_ = kDefaultRegisters;
  bool echo_ = true, verbose_ = true, quiet_ = false, extended_ = true;
  bool dtr_ = false;
  bool lostCarrier_ = false;  // a NO CARRIER waits for the peer's last bytes
  // The CONNECT line of a new call is still being taken, after `ahead_`
  // bytes of earlier texts; its next byte is due at `nextAnnounced_`.
  bool announcing_ = false;
  std::size_t ahead_ = 0;
  Micros nextAnnounced_ = 0;
  unsigned baud_ = 9600;
  std::string command_;
  ByteQueue<1024> responses_;
  // Escape watch: "+" characters seen, time of the last byte sent online.
  int plus_ = 0;
  Micros lastSent_ = 0;
  // Dialling.
  std::vector<SocketAddress> addresses_;
  std::size_t nextAddress_ = 0;
  int dialing_ = -1;
  Micros dialStart_ = 0;
  // Ringing.
  unsigned rings_ = 0;
  Micros nextRing_ = 0;
  Micros answerAt_ = 0;
};

}  // namespace

std::unique_ptr<Line> MakeModemLine(std::string_view port, bool telnet, std::string& error) {
  int listener = -1;
  if (!port.empty()) {
    listener = OpenListener(port, error);
    if (listener < 0) return nullptr;
  }
  return std::make_unique<ModemLine>(listener, telnet);
}

}  // namespace kestrane
