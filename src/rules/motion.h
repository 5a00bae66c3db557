#pragma once
// How world objects move: aiming, limited turning, velocity from angles, the
// move with its out-of-world removal, the box test; the missile, drifter and
// debris behaviours; destruction with fragments; collisions with the pilot.
#include <cstdint>

#include "maths/trig.h"
#include "state/battle_state.h"
#include "state/world.h"

namespace kestrane {

class Pc;
struct Com;

struct AimResult {
  std::uint16_t Pitch, Yaw;
};
struct TurnResult {
  std::uint16_t PitchDifference, YawDifference;
};

// The pitch and yaw that make an object fly along (x, y, z); leaves a turn in
// RotView.
AimResult AimAngles(RotationRegisters& rot, std::int16_t x, std::int16_t y, std::int16_t z);
// VelX..VelZ from Speed, Pitch and Yaw; leaves the pitch in RotWorkB and the
// yaw in RotWorkA (the spawn position reads them).
void SetVelocity(RotationRegisters& rot, WorldObject& object);
// Adds the velocity; an object that leaves the signed 16-bit world is removed,
// unless it is a duel opponent's ship (RemoteOwned).
void MoveObject(Pc& pc, WorldObject& object);
// Turns Pitch and Yaw toward the wanted angles by at most TurnRate each,
// without folding the difference (across 0 it takes the long way).
TurnResult TurnToward(WorldObject& object, std::uint16_t wantedPitch, std::uint16_t wantedYaw);
// True when |a|, |b| and |c| (as unsigned 16-bit values) are all below d.
bool BoxTest(std::int16_t a, std::int16_t b, std::int16_t c, std::uint16_t d);
bool IsRockKind(const WorldObject& object);
// Takes an object out of the world: frees the slot and takes its blip off the
// radar; the record is otherwise kept.
void RemoveObject(Pc& pc, WorldObject& object);
// Removes the object; in view it also credits its points and leaves fragments.
void DestroyObject(Pc& pc, Battle& b, int slot);

// Behaviours 1, 2 and 5.
void HomingMissile(Pc& pc, Com& com, Battle& b, int slot);
void Drifter(Pc& pc, Battle& b, int slot);
void Debris(Pc& pc, Battle& b, int slot);

// Once a frame: objects that reach the pilot.
void Collisions(Pc& pc, Com& com, Battle& b);

// A coordinate kept as a sign-extended 24-bit value.
constexpr std::int32_t Wrap24(std::int32_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 8) >> 8;
}
// The low 16 bits of a coordinate, read as signed.
constexpr std::int16_t Low16(std::int32_t v) { return static_cast<std::int16_t>(v); }

}  // namespace kestrane
