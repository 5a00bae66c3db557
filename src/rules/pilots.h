#pragma once
// The computer pilots of a Single battle: each enemy ship attacks head-on,
// breaks off when close or badly hurt, flees weaving, and turns back once far
// enough away; damaged ships that were provoked fire missiles instead.
#include <cstdint>

#include "state/battle_state.h"

namespace kestrane {

class Pc;

// Values of a ship's PilotState.
constexpr std::uint8_t kPilotAttack = 0;
constexpr std::uint8_t kPilotDecide = 2;
constexpr std::uint8_t kPilotEvade = 3;

// Below this many hit points a ship no longer attacks.
constexpr std::uint8_t kBadlyDamaged = 10;
constexpr std::uint8_t kAggressionFloor = 20;
// Both aim errors below this (of 2048 a turn) and a decided shot hits.
constexpr std::uint16_t kAimTolerance = 200;
constexpr std::uint16_t kMissileChance = 1000;

// Behaviours 3 and 4: flies the ship in `slot` for one frame.
void ComputerPilot(Pc& pc, Battle& b, int slot);
// The laser dice of an attacking ship; a hit is charged to the pilot by the
// next frame's EnemyLaserEffect.
void PilotLaser(Battle& b, int slot, std::uint16_t pitchError, std::uint16_t yawError);
// A missile at the pilot from a provoked ship, with `chance` out of 65536.
void PilotMissile(Pc& pc, Battle& b, int slot, std::uint16_t chance);

}  // namespace kestrane
