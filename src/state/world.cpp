/*
 * Steps the random generator, fills a table slot from a template and searches the table for a free
 * slot.
 */
#include "state/world.h"

namespace kestrane {

std::uint16_t Random(RandStateRecord& rand) {
  // The sum is returned, while the newest word also takes in c: {1, 2, 3} returns 3 and leaves {2,
  // 3, 6}.
  const auto sum = static_cast<std::uint16_t>(rand.a + rand.b);
  const auto next = static_cast<std::uint16_t>(sum + rand.c);
  rand.a = rand.b;
  rand.b = rand.c;
  rand.c = next;
  return sum;
}

void CopyTemplate(WorldObject& object, const ObjectTemplate& t) {
  object.PilotState = 0;
  object.State = 0;
  object.Aggression = 0;
  object.Unseen = 1;
  // Kind 5 gives 11: kActive set, kInRange and kInView clear.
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

int FindFreeSlot(const ObjectTableType& objects) {
  for (int slot = 0; slot < kWorldSlotLimit; ++slot) {
    if (!objects[static_cast<std::size_t>(slot)].IsActive()) return slot;
  }
  return kNoSlot;
}

}  // namespace kestrane
