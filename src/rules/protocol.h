#pragma once
// The battle's lock-step on the line: in every frame of a duel each side takes
// the opponent's control byte and answers with its own, so neither is ever
// more than one frame ahead. Bytes below 0x80 between them are chat and the
// shared object's loss.
#include <cstdint>

#include "state/battle_state.h"

namespace kestrane {

class Pc;
struct Com;

// The control byte, put together and read here alone. Its bits: the mark
// (every control byte on the line has it), then the steering form (kEventForm
// clear: the turn keys held) or the event form (the frame's events).
namespace Control {
constexpr std::uint8_t kMark = 0x80;
constexpr std::uint8_t kEventForm = 0x40;
constexpr std::uint8_t kEventLaser = 0x20;
constexpr std::uint8_t kEventMissile = 0x10;
constexpr std::uint8_t kEventSlower = 0x08;
constexpr std::uint8_t kEventFaster = 0x04;
constexpr std::uint8_t kEventOut = 0x02;
constexpr std::uint8_t kSteerLeft = 0x20;
constexpr std::uint8_t kSteerRight = 0x10;
constexpr std::uint8_t kSteerUp = 0x08;
constexpr std::uint8_t kSteerDown = 0x04;

// The event form with `events` (Event* bits), without the mark.
constexpr std::uint8_t Events(std::uint8_t events) {
  return static_cast<std::uint8_t>(kEventForm | events);
}
// The steering form of the turn keys held, without the mark.
constexpr std::uint8_t Steering(bool left, bool right, bool up, bool down) {
  return static_cast<std::uint8_t>((left ? kSteerLeft : 0) | (right ? kSteerRight : 0) |
                                   (up ? kSteerUp : 0) | (down ? kSteerDown : 0));
}

// A control byte read by its bits: its form, then the events of the event
// form or the turn keys of the steering form (those of the other form false).
struct Fields {
  bool eventForm;
  bool laser, missile, slower, faster, out;
  bool left, right, up, down;
};
constexpr Fields Decode(std::uint8_t control) {
  const bool events = (control & kEventForm) != 0;
  const auto event = [&](std::uint8_t bit) { return events && (control & bit) != 0; };
  const auto steer = [&](std::uint8_t bit) { return !events && (control & bit) != 0; };
  return {events,
          event(kEventLaser),
          event(kEventMissile),
          event(kEventSlower),
          event(kEventFaster),
          event(kEventOut),
          steer(kSteerLeft),
          steer(kSteerRight),
          steer(kSteerUp),
          steer(kSteerDown)};
}
}  // namespace Control

// Bytes the engine sends on the line outside the lock-step control bytes: the
// start (a control byte with no key held), the leave (the event "out") and the
// shared object's loss (below the mark).
constexpr std::uint8_t kLinkStart = Control::kMark | Control::Steering(false, false, false, false);
constexpr std::uint8_t kLinkLeave = Control::kMark | Control::Events(Control::kEventOut);
constexpr std::uint8_t kLinkSharedLost = 0x1C;

// Writes ControlByte with its mark straight to the transmitter once it is
// free, bypassing the driver's parity adjustment; gives up, sending nothing,
// while ESC is held. True when the byte went out.
bool SendControl(Pc& pc, const Com& com, Battle& b);

// Once a frame in a duel: takes bytes from the receive ring until the
// opponent's control byte, stores it in OpponentControl and answers with
// SendControl. Waits without limit for it; false when a held ESC ended the
// wait (the frame is then not paced).
bool LinkExchange(Pc& pc, Com& com, Battle& b);

}  // namespace kestrane
