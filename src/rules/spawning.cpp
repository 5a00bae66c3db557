/*
 * Runs the behaviour of each active object once a frame, then tops up drifters and ships. Slots
 * are walked upwards, so an object created in a later slot during the walk is also run in the same
 * pass, while one spawned after the walk first moves in the next. A spawn copies a template,
 * places and aims the object, and calls SetVelocity last, because the velocity depends on the
 * aimed angles.
 */
#include "rules/spawning.h"

#include "maths/trig.h"
#include "render/radar.h"
#include "rules/motion.h"
#include "rules/pilots.h"
#include "rules/remote.h"
#include "state/battle_state.h"
#include "state/world.h"

namespace kestrane {

namespace {

using BehaviourRoutine = void (*)(Pc& pc, Com& com, Battle& b, int slot);

// Indexed by an object's Behaviour byte. Only the missile's strike talks to
// the line.
constexpr std::array<BehaviourRoutine, 7> kBehaviours = {
    [](Pc&, Com&, Battle&, int) {},
    &HomingMissile,
    [](Pc& pc, Com&, Battle& b, int slot) { Drifter(pc, b, slot); },
    [](Pc& pc, Com&, Battle& b, int slot) { ComputerPilot(pc, b, slot); },
    [](Pc& pc, Com&, Battle& b, int slot) { ComputerPilot(pc, b, slot); },
    [](Pc& pc, Com&, Battle& b, int slot) { Debris(pc, b, slot); },
    [](Pc& pc, Com&, Battle& b, int slot) { RemoteShip(pc, b, slot); },
};

// -1023..1023 from one random number: odd values negative.
std::int16_t RandomOffset(RandStateRecord& rand) {
  const int p = Random(rand) & 2047;
  return static_cast<std::int16_t>((p & 1) ? -(p / 2) : p / 2);
}

// About 12000 units out, in a direction taken from whatever the two work
// registers hold at this moment (the last motion computed), then aimed at
// the pilot.
void PlaceAndAim(Battle& b, WorldObject& object) {
  std::int16_t x = RandomOffset(b.RandState);
  std::int16_t w = 12000;
  // The two turns share the 12000 units out among x, y and z without changing the length. With
  // both offsets at 1023 the distance is about 12087, inside the kRangeLimit that SightObjects
  // applies.
  Rotate(b.Registers.RotWorkB, x, w);
  std::int16_t y = RandomOffset(b.RandState);
  std::int16_t z = w;
  Rotate(b.Registers.RotWorkA, y, z);
  object.PosX = x;
  object.PosY = y;
  object.PosZ = z;
  // AimAngles writes only RotView, so the work registers keep their angles until SetVelocity
  // replaces them.
  const AimResult aim = AimAngles(b.Registers, static_cast<std::int16_t>(-x),
                                  static_cast<std::int16_t>(-y), static_cast<std::int16_t>(-z));
  object.Pitch = aim.Pitch;
  object.Yaw = aim.Yaw;
  object.Roll = Random(b.RandState);
}

}  // namespace

void SpawnDrifter(Battle& b, WorldObject& object) {
  // Dividing 0 to 255 by 43 gives 0 to 5, so six templates can be chosen; the last comes up
  // slightly less often, from 41 values and not 43.
  const int i = (Random(b.RandState) & 0xFF) / 43;
  CopyTemplate(object, kTemplates[static_cast<std::size_t>(kDrifterTemplates + i)]);
  PlaceAndAim(b, object);
  object.Behaviour = kDrifterBehaviour;
  object.TurnRate = 30;
  object.Age = 1;
  SetVelocity(b.Registers, object);
}

void SpawnShip(Battle& b, WorldObject& object) {
  const int i = Random(b.RandState) & 1;
  CopyTemplate(object,
               kTemplates[static_cast<std::size_t>(i == 0 ? kShipTemplateA : kShipTemplateB)]);
  PlaceAndAim(b, object);
  object.Behaviour = kComputerPilot;
  object.Age = 0;
  // The range is 16 to 47. A ship that starts below 25 keeps its value, since PilotLaser lowers
  // only higher ones.
  object.Aggression = static_cast<std::uint8_t>(16 + (Random(b.RandState) & 31));
  SetVelocity(b.Registers, object);
}

void MakeMissile(WorldObject& object) {
  CopyTemplate(object, kTemplates[kMissileTemplate]);
  object.Behaviour = kHomingMissile;
}

void ObjectPass(Pc& pc, Com& com, Battle& b) {
  int drifters = 0;
  int ships = 0;
  int active = 0;
  for (int slot = 0; slot < kTableSize; ++slot) {
    const WorldObject& object = b.ObjectTable[static_cast<std::size_t>(slot)];
    if (!object.IsActive()) continue;
    // Counted before the behaviour runs, so an object that is destroyed during its own step still
    // counts towards the limits in this frame.
    ++active;
    if (object.Behaviour == kDrifterBehaviour) ++drifters;
    if (object.Behaviour == kComputerPilot) ++ships;
    // Behaviour values stay within the table; a stray one would be a fault.
    kBehaviours[object.Behaviour % kBehaviours.size()](pc, com, b, slot);
  }
  if (active >= kActiveLimit) return;

  if (drifters < kDrifterLimit) {
    // With no drifters left one is spawned at once, without throwing the dice.
    if (drifters == 0 || Random(b.RandState) < kDrifterChance) {
      const int slot = FindFreeSlot(b.ObjectTable);
      // A full table ends the whole pass, as a ship would find no slot either.
      if (slot == kNoSlot) return;
      SpawnDrifter(b, b.ObjectTable[static_cast<std::size_t>(slot)]);
    }
  }
  if (ships < b.BattleState.ShipLimit) {
    if (Random(b.RandState) >= kShipChance) return;
    const int slot = FindFreeSlot(b.ObjectTable);
    if (slot == kNoSlot) return;
    SpawnShip(b, b.ObjectTable[static_cast<std::size_t>(slot)]);
  }
}

}  // namespace kestrane
