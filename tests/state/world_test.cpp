/*
 * Pins exact results of the world-state helpers, run on the battle state that the fixture sets up.
 */
#include "state/world.h"
#include "support/state_fixture.h"

#include <array>

namespace kestrane::test {
namespace {

using WorldTest = StateTest;

TEST_F(WorldTest, RandomIsTheThreeWordAdditiveSequence) {
  // From the fourth value on, each is the sum of the three before it, modulo 65536: 16666 + 37653
  // + 58640 = 112959, which wraps to 47423.
  const std::array<std::uint16_t, 6> expected = {16666, 4321, 16666, 37653, 58640, 47423};
  for (std::uint16_t value : expected) EXPECT_EQ(Random(b.RandState), value);
}

TEST_F(WorldTest, TemplateCopyKeepsStaleFields) {
  WorldObject& o = b.ObjectTable[3];
  // Every field gets a value unlike its default, so a kept field can be told from an overwritten
  // one; State and Aggression must be cleared.
  o.Target = 7;
  o.ZigTimer = 9;
  o.ZigPitch = 100;
  o.PosX = 1234;
  o.Behaviour = kDebris;
  o.Age = 44;
  o.State = kOnRadar | kHitByPlayer;
  o.Aggression = 99;
  CopyTemplate(o, kTemplates[kShipTemplateB]);
  EXPECT_EQ(o.Flags, 6 * 2 + 1);
  EXPECT_EQ(o.Speed, 30);
  EXPECT_EQ(o.Hits, 100);
  EXPECT_EQ(o.Missiles, 8);
  EXPECT_EQ(o.EvadeRange, 8);
  EXPECT_EQ(o.Unseen, 1);
  EXPECT_EQ(o.State, 0);
  EXPECT_EQ(o.Aggression, 0);
  EXPECT_EQ(o.Target, 7);
  EXPECT_EQ(o.ZigTimer, 9);
  EXPECT_EQ(o.ZigPitch, 100);
  EXPECT_EQ(o.PosX, 1234);
  EXPECT_EQ(o.Behaviour, kDebris);
  EXPECT_EQ(o.Age, 44);
}

TEST_F(WorldTest, FindFreeSlotLooksOnlyAtWorldSlots) {
  for (int i = 0; i < kWorldSlotLimit; ++i)
    b.ObjectTable[static_cast<std::size_t>(i)].Flags = kActive;
  EXPECT_EQ(FindFreeSlot(b.ObjectTable), kNoSlot);
  b.ObjectTable[6].Flags = 0;
  b.ObjectTable[8].Flags = 0;
  // Of two free slots, the lower is chosen.
  EXPECT_EQ(FindFreeSlot(b.ObjectTable), 6);
}

}  // namespace
}  // namespace kestrane::test
