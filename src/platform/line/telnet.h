#pragma once
// Telnet on a line: binary mode both ways and suppress-go-ahead are offered
// and accepted, IAC is doubled on sending and undoubled on receiving, so a
// telnet client passes every byte unchanged. The answering side also offers
// to echo, so that a telnet client calling it sends a character at a time and
// shows only what the program sends back; the calling side lets its peer
// echo. Every other option is refused.
//
// A peer that refuses binary mode sends in the network virtual terminal's
// form, where CR LF ends a line and CR NUL is a bare CR: each arrives as one
// CR, as the game's keyboard gives Enter. In binary mode every byte passes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrane {

class Telnet {
 public:
  // Where the codec puts its commands for the peer: a whole command or,
  // when it does not fit, nothing (a cut command would garble the stream).
  class Sink {
   public:
    virtual void Put(std::span<const std::uint8_t> command) = 0;

   protected:
    ~Sink() = default;
  };

  // Which end of the connection this side is.
  enum class Side : std::uint8_t { Calling, Answering };

  static constexpr std::uint8_t kIac = 255;

  // A new connection: forgets the old one and sends our offers.
  void Start(Side side, Sink& out);
  // One byte from the peer; true with `data` set when it carries a data byte.
  bool Decode(std::uint8_t in, std::uint8_t& data, Sink& out);

 private:
  enum class Q : std::uint8_t { No, WantYes, Yes };
  enum class State : std::uint8_t { Data, Cr, Iac, Option, Sub, SubIac };

  // Whether we take `option` on our side (`ours`) or let the peer take it.
  bool Supported(std::uint8_t option, bool ours) const;
  void Negotiate(std::uint8_t verb, std::uint8_t option, Sink& out);

  // A subnegotiation longer than any this side would take part in is
  // dropped: what follows it is data again.
  static constexpr std::size_t kMaxSubnegotiation = 4096;

  Side side_ = Side::Calling;
  State state_ = State::Data;
  std::size_t subBytes_ = 0;
  std::uint8_t verb_ = 0;
  std::array<Q, 256> us_{};   // our side of each option (WILL / WONT)
  std::array<Q, 256> him_{};  // the peer's side (DO / DONT)
};

}  // namespace kestrane
