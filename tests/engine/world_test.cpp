/*
 * Drives the engine's world functions directly and reads the results from ObjectTable: the random
 * sequence, template copying, finding and freeing slots, and the spawning of drifters and ships.
 * Tests start from the table and seed that the fixture sets, then put in the objects their rule
 * depends on. Spawning draws from RandState and takes its direction from RotWorkA and RotWorkB, so
 * exact positions can be expected only when these are set just before the call.
 */
#include "engine/world.h"

#include <cmath>

#include "engine/motion.h"
#include "engine_fixture.h"
#include "render/trig.h"

namespace kestrane::test {
namespace {

using WorldTest = EngineTest;

// The first value is 12345 + 4321 from the fixture's seed. From the fourth on, each is the sum of
// the three before it in 16 bits: 58640 + 37653 + 16666 = 112959, less 65536 gives 47423.
TEST_F(WorldTest, RandomIsTheThreeWordAdditiveSequence) {
  const std::array<std::uint16_t, 6> expected = {16666, 4321, 16666, 37653, 58640, 47423};
  for (std::uint16_t value : expected) EXPECT_EQ(Random(), value);
}

// State and Aggression start nonzero so that their clearing shows. Target, the Zig fields, PosX,
// Behaviour and Age outlive the copy, so a reused slot holds the old values until they are set.
TEST_F(WorldTest, TemplateCopyKeepsStaleFields) {
  WorldObject& o = ObjectTable[3];
  o.Target = 7;
  o.ZigTimer = 9;
  o.ZigPitch = 100;
  o.PosX = 1234;
  o.Behaviour = kDebris;
  o.Age = 44;
  o.State = kOnRadar | kHitByPlayer;
  o.Aggression = 99;
  CopyTemplate(o, Templates[kShipTemplateB]);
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

// The slots from kWorldSlotLimit on are still free, so kNoSlot shows that the search stops before
// them. With 6 and 8 freed, the lower wins.
TEST_F(WorldTest, FindFreeSlotLooksOnlyAtWorldSlots) {
  for (int i = 0; i < kWorldSlotLimit; ++i) ObjectTable[static_cast<std::size_t>(i)].Flags = kActive;
  EXPECT_EQ(FindFreeSlot(), kNoSlot);
  ObjectTable[6].Flags = 0;
  ObjectTable[8].Flags = 0;
  EXPECT_EQ(FindFreeSlot(), 6);
}

TEST_F(WorldTest, RemoveObjectClearsActiveAndBlipOnly) {
  WorldObject& o = ObjectTable[2];
  o.Flags = kActive | kInView | (4 << 1);
  o.State = kOnRadar;
  o.Hits = 5;
  RemoveObject(pc, o);
  EXPECT_EQ(o.Flags, kInView | (4 << 1));
  EXPECT_EQ(o.State, 0);
  EXPECT_EQ(o.Hits, 5);
}

TEST_F(WorldTest, DrifterSpawnedInTheSamePassWhenNoneExists) {
  BattleState.ShipLimit = 0;
  ObjectPass(pc);
  int drifters = 0;
  for (const WorldObject& o : ObjectTable) {
    if (o.IsActive() && o.Behaviour == kDrifterBehaviour) ++drifters;
  }
  EXPECT_EQ(drifters, 1);
  const WorldObject& d = ObjectTable[0];
  EXPECT_TRUE(d.IsActive());
  // Age 1 shows that the new drifter was already run in the pass that made it.
  EXPECT_EQ(d.Age, 1);
  EXPECT_EQ(d.TurnRate, 30);
  // About 12000 units away, heading for the pilot.
  const double distance = std::sqrt(double(d.PosX) * d.PosX + double(d.PosY) * d.PosY +
                                    double(d.PosZ) * d.PosZ);
  EXPECT_GT(distance, 11900);
  EXPECT_LT(distance, 12200);
}

// The ten sit outside the world slots yet count towards the limit, so not even the drifter that an
// empty world gets at once appears.
TEST_F(WorldTest, NoSpawningWithTenActiveObjects) {
  for (int i = 10; i < 20; ++i) {
    ObjectTable[static_cast<std::size_t>(i)].Flags = kActive;  // Inert
  }
  const RandStateRecord before = RandState;
  ObjectPass(pc);
  for (int i = 0; i < kWorldSlotLimit; ++i) EXPECT_FALSE(ObjectTable[static_cast<std::size_t>(i)].IsActive());
  EXPECT_EQ(RandState.c, before.c);  // nothing drawn
}

// Two drifters are present so that none is due. At 200/65536 a frame, 2000 frames would bring
// about six more ships if the limit did not hold.
TEST_F(WorldTest, NoSecondShipWhileTheOnlyOneLives) {
  BattleState.ShipLimit = 1;
  ObjectTable[0].Flags = kActive | (7 << 1);
  ObjectTable[0].Behaviour = kComputerPilot;
  ObjectTable[1].Flags = kActive;
  ObjectTable[1].Behaviour = kDrifterBehaviour;
  ObjectTable[2] = ObjectTable[1];
  for (int frame = 0; frame < 2000; ++frame) {
    ObjectPass(pc);
    for (int i = 3; i < kTableSize; ++i) {
      ASSERT_NE(ObjectTable[static_cast<std::size_t>(i)].Behaviour, kComputerPilot) << frame;
    }
  }
}

TEST_F(WorldTest, ShipChanceIsTwoHundredIn65536) {
  BattleState.ShipLimit = 1;
  ObjectTable[1].Flags = kActive;
  ObjectTable[1].Behaviour = kDrifterBehaviour;
  ObjectTable[2] = ObjectTable[1];
  int spawned = 0;
  const int frames = 50000;
  for (int frame = 0; frame < frames; ++frame) {
    ObjectPass(pc);
    for (int i = 0; i < kWorldSlotLimit; ++i) {
      WorldObject& o = ObjectTable[static_cast<std::size_t>(i)];
      if (o.IsActive() && o.Behaviour == kComputerPilot) {
        ++spawned;
        EXPECT_GE(o.Aggression, 16);
        EXPECT_LE(o.Aggression, 47);
        EXPECT_EQ(o.Age, 0);
        // Frees the place, or ShipLimit 1 would bar the ships still to be counted.
        o.Flags = 0;
      }
    }
  }
  // 200/65536 of 50000 frames: about 153.
  EXPECT_GT(spawned, 100);
  EXPECT_LT(spawned, 210);
}

TEST_F(WorldTest, SharedObjectCountsAsADrifter) {
  BattleState.ShipLimit = 0;
  ObjectTable[1].Flags = kActive;
  ObjectTable[1].Behaviour = kDrifterBehaviour;
  int frames = 0;
  // Slot 0 is the lowest free one, so the second drifter lands there. The wait averages 65536 /
  // 500, about 131 frames; the cap keeps the loop finite.
  while (!ObjectTable[0].IsActive() && frames < 100000) {
    ObjectPass(pc);
    ++frames;
  }
  // A second drifter comes only with the chance of 500/65536 per frame.
  EXPECT_GT(frames, 5);
  EXPECT_LT(frames, 100000);
}

// The lowest draw that gives template 5 is 215. Behaviour does not come from the template, so an
// object of ship kind 7 can drift.
TEST_F(WorldTest, HighRandomByteSpawnsADrifterWithTheShipTemplate) {
  RandState = {0, 220, 0};  // first draw 220: template 220 / 43 = 5
  SpawnDrifter(ObjectTable[4]);
  const WorldObject& o = ObjectTable[4];
  EXPECT_EQ(o.Kind(), 7);
  EXPECT_EQ(o.Hits, 70);
  EXPECT_EQ(o.Points, 1);
  EXPECT_EQ(o.Behaviour, kDrifterBehaviour);
  EXPECT_FALSE(IsRockKind(o));
}

TEST_F(WorldTest, SpawnPositionFollowsTheLeftOverWorkRegisters) {
  // With both work registers at angle 0 the object comes from straight ahead.
  SinCos(0, RotWorkA);
  SinCos(0, RotWorkB);
  RandState = {0, 0, 0};  // offsets of 0
  SpawnDrifter(ObjectTable[0]);
  EXPECT_EQ(ObjectTable[0].PosX, 0);
  EXPECT_EQ(ObjectTable[0].PosY, 0);
  EXPECT_EQ(ObjectTable[0].PosZ, 12000);
  // A quarter turn left in RotWorkB puts it on the -x side.
  SinCos(512, RotWorkB);
  // Set again along with the seed, so that the angle in RotWorkB, 512 of 2048 to the turn, is the
  // one difference from the first spawn.
  SinCos(0, RotWorkA);
  RandState = {0, 0, 0};
  SpawnDrifter(ObjectTable[1]);
  EXPECT_EQ(ObjectTable[1].PosX, -12000);
  EXPECT_EQ(ObjectTable[1].PosZ, 0);
}

}  // namespace
}  // namespace kestrane::test
