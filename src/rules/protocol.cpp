/*
 * Trades one control byte with the duel opponent in each frame. LinkExchange handles loss and chat
 * bytes until a control byte arrives, then SendControl polls the transmitter and answers; both
 * idle while they wait.
 */
#include "rules/protocol.h"

#include "link/com.h"
#include "platform/pc.h"
#include "platform/uart.h"
#include "state/battle_state.h"
#include "state/keys.h"

namespace kestrane {

bool SendControl(Pc& pc, const Com& com, Battle& b) {
  const std::uint16_t base = ComPortBase(com);
  for (;;) {
    // ESC is tested before the line status, so a held key stops the send even when the transmitter
    // is free.
    if (b.KeyState.KeyEsc) return false;
    if (pc.In(static_cast<std::uint16_t>(base + Uart::kLsr)) & Uart::kThrEmpty) break;
    pc.Idle();
  }
  pc.Out(base, static_cast<std::uint8_t>(b.BattleState.ControlByte | Control::kMark));
  return true;
}

bool LinkExchange(Pc& pc, Com& com, Battle& b) {
  for (;;) {
    // A received 0 reads as an empty ring; no side ever sends one.
    const std::uint8_t byte = ComReceive(pc, com);
    if (byte == 0) {
      if (b.KeyState.KeyEsc) return false;
      pc.Idle();
    } else if (byte >= Control::kMark) {
      b.BattleState.OpponentControl = byte;
      SendControl(pc, com, b);
      return true;
    } else if (byte == kLinkSharedLost) {
      b.BattleState.SharedObjectLost = 1;
    } else {
      QueueChar(b.MessageLine, byte);
    }
  }
}

}  // namespace kestrane
