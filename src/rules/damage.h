#pragma once
// What the pilot's ship takes and what destroyed objects bring: the opponent's
// laser hit on the pilot, and the shield rule shared by every damage path.
#include <cstdint>

#include "state/battle_state.h"
#include "state/world.h"

namespace kestrane {

// Once a frame: the beam from the firing ship to a random point on the view's
// border, and its cost: 1 shield point in Single, 2 in a duel.
void EnemyLaserEffect(Battle& b);

// Shields minus a hit; a hit that takes more than is left leaves the shield
// at 0 and destroys the pilot's ship. Used by missile strikes and rammings.
void ChargeShields(BattleStateRecord& s, int hit);

// The object both computers hold a copy of: world slot 1 while it drifts.
// Destroying it tells the other side (0x1C on the line).
bool IsSharedObject(int slot, const WorldObject& object);

}  // namespace kestrane
