#include "state/battle_state.h"

namespace kestrane {

void Regenerate(BattleStateRecord& s) {
  if (s.Shields != kShieldsFull) {
    const std::uint16_t out = s.ShieldRegenPattern & 1;
    s.ShieldRegenPattern = static_cast<std::uint16_t>((s.ShieldRegenPattern >> 1) | (out << 15));
    s.Shields = static_cast<std::uint16_t>(s.Shields + out);
  }
  if (s.LaserEnergy != kLaserFull) ++s.LaserEnergy;
}

}  // namespace kestrane
