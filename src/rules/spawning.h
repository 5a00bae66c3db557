#pragma once
// Objects coming: each frame's object pass runs every active object's
// behaviour, then spawns drifters and enemy ships into free world slots.
#include <cstdint>

#include "state/battle_state.h"
#include "state/world.h"

namespace kestrane {

class Pc;
struct Com;

constexpr int kDrifterLimit = 2;
constexpr std::uint16_t kDrifterChance = 500;
constexpr std::uint16_t kShipChance = 200;
constexpr int kActiveLimit = 10;

// Every active object's behaviour, then the spawning of drifters and ships.
void ObjectPass(Pc& pc, Com& com, Battle& b);
void SpawnDrifter(Battle& b, WorldObject& object);
void SpawnShip(Battle& b, WorldObject& object);
// A missile from the missile template; the launcher fills in where it is,
// what it chases and how it moves.
void MakeMissile(WorldObject& object);

}  // namespace kestrane
