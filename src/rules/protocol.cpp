#include "rules/protocol.h"

#include "link/com.h"
#include "platform/pc.h"
#include "render/message.h"
#include "state/battle_state.h"
#include "state/keys.h"

namespace kestrane {

namespace {

constexpr std::uint16_t kLsr = 5;
constexpr std::uint8_t kThrEmpty = 0x20;

}  // namespace

bool SendControl(Pc& pc, const Com& com, Battle& b) {
  const std::uint16_t base = ComPortBase(com);
  for (;;) {
    if (b.KeyState.KeyEsc) return false;
    if (pc.In(static_cast<std::uint16_t>(base + kLsr)) & kThrEmpty) break;
    pc.Idle();
  }
  pc.Out(base, static_cast<std::uint8_t>(b.BattleState.ControlByte | Control::Mark));
  return true;
}

bool LinkExchange(Pc& pc, Com& com, Battle& b) {
  for (;;) {
    // A received 0 reads as an empty ring; no side ever sends one.
    std::uint16_t byte = 0;
    ComReceive(pc, com, byte);
    if (byte == 0) {
      if (b.KeyState.KeyEsc) return false;
      pc.Idle();
    } else if (byte >= Control::Mark) {
      b.BattleState.OpponentControl = static_cast<std::uint8_t>(byte);
      SendControl(pc, com, b);
      return true;
    } else if (byte == kLinkSharedLost) {
      b.BattleState.SharedObjectLost = 1;
    } else {
      QueueChar(b.MessageLine, static_cast<std::uint8_t>(byte));
    }
  }
}

}  // namespace kestrane
