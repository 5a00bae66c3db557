#include "platform/line/hayes.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace kestrane {

namespace {

// S-registers the modem acts on.
constexpr std::size_t kAutoAnswer = 0;  // answer at this ring; 0 never
constexpr std::size_t kEscapeChar = 2;
constexpr std::size_t kReturnChar = 3;
constexpr std::size_t kLineFeedChar = 4;
constexpr std::size_t kBackspaceChar = 5;
constexpr std::size_t kCarrierWait = 7;  // seconds a dial may take
constexpr std::size_t kGuardTime = 12;   // fiftieths of a second around "+++"
constexpr std::array<std::uint8_t, Hayes::kRegisters> kDefaultRegisters = [] {
  std::array<std::uint8_t, Hayes::kRegisters> r{};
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

// The results by Result: numeric code and verbose text.
struct ResultName {
  int code;
  const char* text;
};
constexpr std::array<ResultName, 6> kResults = {
    {{0, "OK"}, {1, "CONNECT"}, {2, "RING"}, {3, "NO CARRIER"}, {4, "ERROR"}, {7, "BUSY"}}};

// Numeric codes of the extended CONNECT results.
struct ConnectCode {
  unsigned baud;
  int code;
};
constexpr std::array<ConnectCode, 5> kConnectCodes = {
    {{1200, 5}, {2400, 10}, {4800, 11}, {9600, 12}, {19200, 14}}};

// The digits at `i` as a number (0 when there are none); `i` moves past them.
unsigned Number(std::string_view line, std::size_t& i) {
  unsigned value = 0;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
    value = std::min(value * 10 + static_cast<unsigned>(line[i++] - '0'), 1000u);
  }
  return value;
}

}  // namespace

Hayes::Hayes() : registers_(kDefaultRegisters) {}

Hayes::Reply Hayes::Byte(std::uint8_t byte, Micros now) {
  switch (mode_) {
    case Mode::Data:
      WatchEscape(byte, now);
      break;
    case Mode::Dialling:
    case Mode::Answering:
      HangUp();
      Report(Result::NoCarrier);
      break;
    default:
      CommandByte(byte, now);
      break;
  }
  return Take();
}

Hayes::Reply Hayes::Tick(Micros now) {
  switch (mode_) {
    case Mode::Data:
      if (escapes_ == 3 && now - lastSent_ >= Guard()) {
        escapes_ = 0;
        mode_ = Mode::OnlineCommand;
        Report(Result::Ok);
      }
      break;
    case Mode::Dialling:
      if (now - dialStart_ >= static_cast<Micros>(registers_[kCarrierWait]) * 1'000'000) {
        HangUp();
        Report(Result::NoCarrier);
      }
      break;
    case Mode::Answering:
      if (now >= answerAt_) Online(now, true);
      break;
    case Mode::Ringing:
      if (now >= nextRing_) {
        Report(Result::Ring);
        ++rings_;
        nextRing_ = now + kRingInterval;
        if (AutoAnswers() && rings_ >= registers_[kAutoAnswer]) Answer(now);
      }
      break;
    default:
      break;
  }
  return Take();
}

bool Hayes::Incoming(Micros now) {
  if (mode_ != Mode::Command) return false;
  mode_ = Mode::Ringing;
  rings_ = 0;
  nextRing_ = now;
  return true;
}

Hayes::Reply Hayes::Dialled(Micros now) {
  Online(now, true);
  return Take();
}

Hayes::Reply Hayes::DialFailed() { return EndDial(Result::NoCarrier); }

Hayes::Reply Hayes::DialBusy() { return EndDial(extended_ ? Result::Busy : Result::NoCarrier); }

Hayes::Reply Hayes::EndDial(Result result) {
  mode_ = Mode::Command;
  escapes_ = 0;
  Report(result);
  return Take();
}

bool Hayes::AutoAnswers() const { return registers_[kAutoAnswer] != 0; }

// A caller who gives up while it rings leaves nothing to report.
bool Hayes::PeerHungUp() {
  const bool call = mode_ == Mode::Answering || Carrier();
  mode_ = Mode::Command;
  escapes_ = 0;
  return call;
}

std::string Hayes::NoCarrier() const { return ResultText(Result::NoCarrier); }

Hayes::Reply Hayes::Dtr(bool on) {
  if (dtr_ && !on && OffHook()) {
    HangUp();
    Report(Result::NoCarrier);
  }
  dtr_ = on;
  return Take();
}

// Dialling or in a call. A caller that rings has not been answered: the line
// is still on the hook.
bool Hayes::OffHook() const {
  return mode_ == Mode::Dialling || mode_ == Mode::Answering || mode_ == Mode::Data ||
         mode_ == Mode::OnlineCommand;
}

Micros Hayes::Guard() const { return static_cast<Micros>(registers_[kGuardTime]) * 20'000; }

Hayes::Reply Hayes::Take() { return std::exchange(reply_, {}); }

void Hayes::HangUp() {
  reply_.actions.push_back({Action::Kind::HangUp, {}});
  mode_ = Mode::Command;
  escapes_ = 0;
}

// Online, for a new call (`fresh`) or back from the command mode.
void Hayes::Online(Micros now, bool fresh) {
  mode_ = Mode::Data;
  escapes_ = 0;
  lastSent_ = now;
  Report(Result::Connect);
  if (fresh) reply_.actions.push_back({Action::Kind::GoOnline, {}});
}

void Hayes::Answer(Micros now) {
  if (mode_ == Mode::Ringing) {
    mode_ = Mode::Answering;
    answerAt_ = now + kAnswerTime;
  } else {
    Report(mode_ == Mode::Command ? Result::NoCarrier : Result::Error);
  }
}

// "+++": the first escape character after a guard time of silence, the next
// two within the guard time; the guard time after them is watched by Tick.
// The characters themselves go to the peer as well.
void Hayes::WatchEscape(std::uint8_t byte, Micros now) {
  const Micros quiet = now - lastSent_;
  const bool escape = byte == registers_[kEscapeChar];
  if (escape && escapes_ == 0 && quiet >= Guard()) {
    escapes_ = 1;
  } else if (escape && escapes_ > 0 && escapes_ < 3 && quiet < Guard()) {
    ++escapes_;
  } else {
    escapes_ = 0;
  }
  lastSent_ = now;
}

void Hayes::Dial(std::string_view dial, Micros now) {
  // A tone or pulse letter and blanks around the number mean nothing here.
  std::size_t i = dial.find_first_not_of(' ');
  if (i != std::string_view::npos &&
      (std::toupper(dial[i]) == 'T' || std::toupper(dial[i]) == 'P')) {
    ++i;
  }
  std::string target;
  for (; i < dial.size(); ++i) {
    if (dial[i] != ' ') target += dial[i];
  }
  // A ringing caller or a call kept up in the command mode holds the line.
  if (mode_ != Mode::Command) {
    Report(Result::Error);
    return;
  }
  mode_ = Mode::Dialling;
  dialStart_ = now;
  reply_.actions.push_back({Action::Kind::Dial, target});
}

void Hayes::CommandByte(std::uint8_t byte, Micros now) {
  if (echo_) reply_.text += static_cast<char>(byte);
  if (byte == registers_[kReturnChar]) {
    const std::string line = std::exchange(command_, {});
    Execute(line, now);
  } else if (byte == registers_[kBackspaceChar]) {
    if (!command_.empty()) command_.pop_back();
  } else if (byte >= 32 && byte < 127) {
    // A line too long for the modem's buffer is refused as a whole.
    if (command_.size() <= kMaxCommand) command_ += static_cast<char>(byte);
  }
}

void Hayes::Execute(std::string_view line, Micros now) {
  // Whatever stands before "AT" is not for the modem; a line without it gets
  // no answer.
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
        Answer(now);
        return;
      case 'D':
        Dial(line.substr(i), now);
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
        if (Number(line, i) == 0 && OffHook()) HangUp();
        break;
      case 'O':
        Number(line, i);
        if (mode_ != Mode::OnlineCommand) {
          Report(Result::Error);
        } else {
          Online(now, false);
        }
        return;
      case 'S':
        if (!Register(line, i)) {
          Report(Result::Error);
          return;
        }
        break;
      case '&':
        // The extended settings (&C, &D, &F, &K, &W ...) are taken; &F brings
        // back the factory settings.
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
bool Hayes::Register(std::string_view line, std::size_t& i) {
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

void Hayes::Reset() {
  if (OffHook()) HangUp();
  registers_ = kDefaultRegisters;
  echo_ = verbose_ = extended_ = true;
  quiet_ = false;
}

std::string Hayes::LineEnd() const {
  return {static_cast<char>(registers_[kReturnChar]), static_cast<char>(registers_[kLineFeedChar])};
}

// An information line, framed like a verbose result.
void Hayes::Text(std::string_view text) {
  if (verbose_) reply_.text += LineEnd();
  reply_.text += text;
  reply_.text += LineEnd();
}

std::string Hayes::ResultText(Result result) const {
  if (quiet_) return {};
  const ResultName& name = kResults[static_cast<std::size_t>(result)];
  std::string text = name.text;
  int code = name.code;
  if (result == Result::Connect && extended_ && baud_ > 300) {
    text += " " + std::to_string(baud_);
    for (const ConnectCode& c : kConnectCodes) {
      if (c.baud == baud_) code = c.code;
    }
  }
  if (verbose_) return LineEnd() + text + LineEnd();
  return std::to_string(code) + static_cast<char>(registers_[kReturnChar]);
}

}  // namespace kestrane
