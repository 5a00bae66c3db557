#pragma once
// The pilot's weapons: lasers on Alt and homing missiles on Ctrl, both aimed
// through the crosshair and working in the front and rear views only; and the
// missile launch that enemy ships use against the pilot.
#include <array>
#include <cstdint>

#include "state/battle_state.h"
#include "state/drawing.h"

namespace kestrane {

class Pc;
struct Com;

// Half-width, in world units, that the crosshair allows for each kind.
inline constexpr std::array<std::uint16_t, 10> kKindSize = {43, 25, 40, 26, 26, 27, 50, 50, 35, 21};

constexpr std::uint16_t kLaserCost = 3;
constexpr std::uint16_t kLaserNeed = 4;
constexpr std::uint16_t kJamChance = 500;

// Inside the pilot step: Alt requests a shot, Ctrl launches a missile at the
// object under the crosshair.
void FireKeys(Pc& pc, Battle& b);
// Once a frame: the pending shot, once there is energy for it.
void LaserStep(Pc& pc, Com& com, Battle& b);
// The nearest object under the crosshair among world slots 0..9, or kNoSlot.
int CrosshairTarget(const ObjectTableType& objects);
// Four beams from the bottom of the view to a jittered centre, drawn with the
// current FillPattern.
void LaserBeams(DrawingRecord& d, RandStateRecord& rand);
// The pilot's missile at the object in `target`.
void LaunchMissile(Pc& pc, Battle& b, int target);
// A missile from the ship in `shooter` at the pilot.
void LaunchEnemyMissile(Pc& pc, Battle& b, int shooter);
// A slot to overwrite when all ten world slots are taken; never 0 or 1.
int MakeRoom(Pc& pc, Battle& b);

}  // namespace kestrane
