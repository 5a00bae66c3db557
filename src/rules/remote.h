#pragma once
// The duel opponent's ship, flown on this computer from its pilot's control
// bytes with the same flight law as the local pilot's ship.
#include "state/battle_state.h"

namespace kestrane {

class Pc;

// Frames the opponent's ship is still seen after it has left, before the
// battle ends as a win.
constexpr unsigned kFinishFrames = 40;

// Behaviour 6: one frame of the ship in `slot` from OpponentControl.
void RemoteShip(Pc& pc, Battle& b, int slot);

}  // namespace kestrane
