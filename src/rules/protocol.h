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

// Bytes the engine sends on the line outside the lock-step control bytes.
constexpr std::uint8_t kLinkStart = 0x80;
constexpr std::uint8_t kLinkLeave = 0xC2;
constexpr std::uint8_t kLinkSharedLost = 0x1C;

// Bits of the control byte: steering form (EventForm clear) or event form.
namespace Control {
constexpr std::uint8_t Mark = 0x80;
constexpr std::uint8_t EventForm = 0x40;
constexpr std::uint8_t EventLaser = 0x20;
constexpr std::uint8_t EventMissile = 0x10;
constexpr std::uint8_t EventSlower = 0x08;
constexpr std::uint8_t EventFaster = 0x04;
constexpr std::uint8_t EventOut = 0x02;
constexpr std::uint8_t SteerLeft = 0x20;
constexpr std::uint8_t SteerRight = 0x10;
constexpr std::uint8_t SteerUp = 0x08;
constexpr std::uint8_t SteerDown = 0x04;
}  // namespace Control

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
