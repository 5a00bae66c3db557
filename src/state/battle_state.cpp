#include "state/battle_state.h"

namespace kestrane {

BattleStateRecord BattleState{};

void Regenerate() {
  BattleStateRecord& b = BattleState;
  if (b.Shields != kShieldsFull) {
    const std::uint16_t out = b.ShieldRegenPattern & 1;
    b.ShieldRegenPattern = static_cast<std::uint16_t>((b.ShieldRegenPattern >> 1) | (out << 15));
    b.Shields = static_cast<std::uint16_t>(b.Shields + out);
  }
  if (b.LaserEnergy != kLaserFull) ++b.LaserEnergy;
}

}  // namespace kestrane
