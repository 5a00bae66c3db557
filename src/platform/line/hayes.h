#pragma once
// The Hayes modem's command interpreter, without sockets or a clock. In: the
// bytes the UART sends, the events of the line (a caller, a dial that reached
// its peer or none, the peer hanging up, DTR) and the time each happens. Out:
// the bytes for the UART (the echo and the result texts) and what the line is
// to do (dial, hang up, let a new call's carrier rise). It keeps the
// S-registers, the echo, verbose and quiet settings, the "+++" escape with its
// guard time, the dial's time-out and the rings.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace kestrane {

class Hayes {
 public:
  enum class Mode { Command, Dialling, Ringing, Answering, Data, OnlineCommand };

  struct Action {
    enum class Kind {
      Dial,      // connect to `target` ("HOST:PORT"); answer with Dialled or DialFailed
      HangUp,    // end the call or the dial; what the peer sent and nobody read goes
      GoOnline,  // a new call is up: the reply's text is its CONNECT line
    };
    Kind kind;
    std::string target;
    bool operator==(const Action&) const = default;
  };
  // What one input gives: bytes for the UART, then actions in order.
  struct Reply {
    std::string text;
    std::vector<Action> actions;
    bool operator==(const Reply&) const = default;
  };

  Hayes();

  // A byte the UART sends at `now`. In the command modes a command character:
  // echoed, and a line runs at the return character. Online it is data for
  // the peer, watched for the escape. While dialling or answering it stops
  // the call.
  Reply Byte(std::uint8_t byte, Micros now);
  // Time has come to `now`: the guard time after an escape, the dial's
  // time-out, the answer's handshake, the next ring.
  Reply Tick(Micros now);
  // A caller at `now`: true when the modem, idle in the command mode, lets it
  // ring; false when it is busy.
  bool Incoming(Micros now);
  // The dial reached its peer at `now`, or reached none.
  Reply Dialled(Micros now);
  Reply DialFailed();
  // The number dialled is in a call: BUSY with the extended results,
  // otherwise NO CARRIER.
  Reply DialBusy();
  // The peer hung up: back to the command mode. True when a call was up or
  // being answered, so that NoCarrier is due once the peer's last bytes are
  // read.
  bool PeerHungUp();
  // The NO CARRIER result as the settings show it now.
  std::string NoCarrier() const;
  // The UART's DTR line (MCR bit 0); dropping it hangs up.
  Reply Dtr(bool on);
  // The UART's speed, shown in CONNECT; 0 when unknown.
  void SetBaud(unsigned baud) { baud_ = baud; }
  unsigned baud() const { return baud_; }

  Mode mode() const { return mode_; }
  // S0 is set: callers are answered at that ring.
  bool AutoAnswers() const;
  // In a call: online, or in the command mode of a call that stays up.
  bool Carrier() const { return mode_ == Mode::Data || mode_ == Mode::OnlineCommand; }

  // S0 to S27.
  static constexpr std::size_t kRegisters = 28;

 private:
  enum class Result { Ok, Connect, Ring, NoCarrier, Error, Busy };

  bool OffHook() const;
  Micros Guard() const;
  Reply Take();
  Reply EndDial(Result result);
  void HangUp();
  void Online(Micros now, bool fresh);
  void Answer(Micros now);
  void WatchEscape(std::uint8_t byte, Micros now);
  void Dial(std::string_view dial, Micros now);
  void CommandByte(std::uint8_t byte, Micros now);
  void Execute(std::string_view line, Micros now);
  bool Register(std::string_view line, std::size_t& i);
  void Reset();
  std::string LineEnd() const;
  void Text(std::string_view text);
  std::string ResultText(Result result) const;
  void Report(Result result) { reply_.text += ResultText(result); }

  Mode mode_ = Mode::Command;
  std::array<std::uint8_t, kRegisters> registers_;
  bool echo_ = true, verbose_ = true, quiet_ = false, extended_ = true;
  bool dtr_ = false;
  unsigned baud_ = 9600;
  std::string command_;
  Reply reply_;
  // Escape watch: escape characters seen, time of the last byte sent online.
  int escapes_ = 0;
  Micros lastSent_ = 0;
  Micros dialStart_ = 0;
  unsigned rings_ = 0;
  Micros nextRing_ = 0;
  Micros answerAt_ = 0;
};

}  // namespace kestrane
