#include "state/world.h"

namespace kestrane {

ObjectTableType ObjectTable{};

RandStateRecord RandState{12345, 4321, 0};

std::uint16_t Random() {
  const auto sum = static_cast<std::uint16_t>(RandState.a + RandState.b);
  const auto next = static_cast<std::uint16_t>(sum + RandState.c);
  RandState.a = RandState.b;
  RandState.b = RandState.c;
  RandState.c = next;
  return sum;
}

void CopyTemplate(WorldObject& object, const ObjectTemplate& t) {
  object.PilotState = 0;
  object.State = 0;
  object.Aggression = 0;
  object.Unseen = 1;
  object.Flags = static_cast<std::uint8_t>(t.Kind * 2 + 1);
  object.Speed = static_cast<std::int8_t>(t.Speed);
  object.TurnRate = t.TurnRate;
  object.Points = t.Points;
  object.Missiles = t.Missiles;
  object.Fragments = t.Fragments;
  object.Hits = t.Hits;
  object.DetailRange = t.DetailRange;
  object.EvadeRange = t.EvadeRange;
}

int FindFreeSlot() {
  for (int slot = 0; slot < kWorldSlotLimit; ++slot) {
    if (!ObjectTable[static_cast<std::size_t>(slot)].IsActive()) return slot;
  }
  return kNoSlot;
}

}  // namespace kestrane
