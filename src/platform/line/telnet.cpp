#include "platform/line/telnet.h"

namespace kestrane {

namespace {
constexpr std::uint8_t kSe = 240, kSb = 250, kWill = 251, kWont = 252, kDo = 253, kDont = 254;
constexpr std::uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;
constexpr std::uint8_t kCr = 13, kLf = 10, kNul = 0;

void Reply(Telnet::Sink& out, std::uint8_t verb, std::uint8_t option) {
  // A peer that does not read its replies gets none when the queue is full.
  const std::uint8_t command[] = {Telnet::kIac, verb, option};
  out.Put(command);
}
}  // namespace

// Echo is the answering side's: two sides that both echoed would send every
// byte round for ever.
bool Telnet::Supported(std::uint8_t option, bool ours) const {
  if (option == kEcho) return ours == (side_ == Side::Answering);
  return option == kBinary || option == kSuppressGoAhead;
}

void Telnet::Start(Side side, Sink& out) {
  side_ = side;
  state_ = State::Data;
  us_.fill(Q::No);
  him_.fill(Q::No);
  for (const std::uint8_t option : {kBinary, kSuppressGoAhead}) {
    us_[option] = Q::WantYes;
    him_[option] = Q::WantYes;
    Reply(out, kWill, option);
    Reply(out, kDo, option);
  }
  // The program's own echo (a server's chat) is the only one a caller sees.
  if (side == Side::Answering) {
    us_[kEcho] = Q::WantYes;
    Reply(out, kWill, kEcho);
  }
}

// Each side's state moves No -> WantYes -> Yes; a reply is sent only when the
// state changes, so two agreeing peers never loop.
void Telnet::Negotiate(std::uint8_t verb, std::uint8_t option, Sink& out) {
  const bool request = verb == kDo || verb == kWill;
  const bool ours = verb == kDo || verb == kDont;
  Q& q = ours ? us_[option] : him_[option];
  const std::uint8_t yes = ours ? kWill : kDo;
  const std::uint8_t no = ours ? kWont : kDont;
  if (request) {
    if (!Supported(option, ours)) {
      Reply(out, no, option);
    } else if (q == Q::No) {
      q = Q::Yes;
      Reply(out, yes, option);
    } else {
      q = Q::Yes;
    }
  } else {
    if (q == Q::Yes) Reply(out, no, option);
    q = Q::No;
  }
}

bool Telnet::Decode(std::uint8_t in, std::uint8_t& data, Sink& out) {
  switch (state_) {
    case State::Cr:
      state_ = State::Data;
      // The second byte of CR LF or CR NUL; anything else is data of its own.
      if (in == kLf || in == kNul) return false;
      [[fallthrough]];
    case State::Data:
      if (in == kIac) {
        state_ = State::Iac;
        return false;
      }
      // The peer sends in binary only once it has agreed to.
      if (in == kCr && him_[kBinary] != Q::Yes) state_ = State::Cr;
      data = in;
      return true;
    case State::Iac:
      state_ = State::Data;
      if (in == kIac) {
        data = kIac;
        return true;
      }
      if (in >= kWill) {
        verb_ = in;
        state_ = State::Option;
      } else if (in == kSb) {
        state_ = State::Sub;
        subBytes_ = 0;
      }
      return false;  // NOP, GA, AYT and the rest carry nothing
    case State::Option:
      state_ = State::Data;
      Negotiate(verb_, in, out);
      return false;
    case State::Sub:
      if (in == kIac) state_ = State::SubIac;
      if (++subBytes_ > kMaxSubnegotiation) state_ = State::Data;
      return false;
    case State::SubIac:
      state_ = in == kSe ? State::Data : State::Sub;
      return false;
  }
  return false;
}

}  // namespace kestrane
