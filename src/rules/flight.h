#pragma once
// The pilot's flight: the pilot step that flies the ship from the held keys,
// and the flight law that the duel opponent's ship shares.
#include <cstdint>

#include "maths/trig.h"
#include "state/battle_state.h"

namespace kestrane {

class Pc;

// Once a frame: view, fire keys, speed, steering, velocity, world shift.
void PilotStep(Pc& pc, Battle& b);
// PlayerVelocity from PlayerSpeed, PlayerPitch and PlayerYaw; leaves the
// pitch and yaw turns in RotWorkA and RotWorkB.
void ComputePlayerVelocity(BattleStateRecord& s, RotationRegisters& rot);
// The pitch step's turn in ship axes carried into world axes (RotWorkB, then
// the three camera registers).
void ShipToWorld(const RotationRegisters& rot, std::int16_t& x, std::int16_t& y, std::int16_t& z);

// The flight law that the pilot's ship and the duel opponent's ship share.
// A speed key's step: +2 up to 35, -2 down to 0.
int SpeedUp(int speed);
int SlowDown(int speed);
// The turn value of one axis from its input (-1, 0, 1) and its rate; with
// Key Damp and no input the rate first dies away by 2. The rate follows the
// value while that stays inside -23..23.
int TurnValue(int input, std::int8_t& rate, bool keyDamp);
// Rolls by twice the negated roll value, limited to 23 a side.
void RollTurn(int vr, std::uint16_t& roll);
// Turns a ship about its own lateral axis by 2 vp and finds the three angles
// of the new orientation from its forward and up vectors.
void PitchTurn(RotationRegisters& rot, int vp, std::uint16_t& pitch, std::uint16_t& yaw,
               std::uint16_t& roll);

}  // namespace kestrane
