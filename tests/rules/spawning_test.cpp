#include "rules/spawning.h"

#include <cmath>

#include "maths/trig.h"
#include "render/radar.h"
#include "rules/motion.h"
#include "state/world.h"
#include "support/engine_fixture.h"

namespace kestrane::test {
namespace {

using WorldTest = EngineTest;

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
  ObjectPass(pc, com);
  int drifters = 0;
  for (const WorldObject& o : ObjectTable) {
    if (o.IsActive() && o.Behaviour == kDrifterBehaviour) ++drifters;
  }
  EXPECT_EQ(drifters, 1);
  const WorldObject& d = ObjectTable[0];
  EXPECT_TRUE(d.IsActive());
  EXPECT_EQ(d.Age, 1);
  EXPECT_EQ(d.TurnRate, 30);
  // About 12000 units away, heading for the pilot.
  const double distance = std::sqrt(double(d.PosX) * d.PosX + double(d.PosY) * d.PosY +
                                    double(d.PosZ) * d.PosZ);
  EXPECT_GT(distance, 11900);
  EXPECT_LT(distance, 12200);
}

TEST_F(WorldTest, NoSpawningWithTenActiveObjects) {
  for (int i = 10; i < 20; ++i) {
    ObjectTable[static_cast<std::size_t>(i)].Flags = kActive;  // Inert
  }
  const RandStateRecord before = RandState;
  ObjectPass(pc, com);
  for (int i = 0; i < kWorldSlotLimit; ++i) EXPECT_FALSE(ObjectTable[static_cast<std::size_t>(i)].IsActive());
  EXPECT_EQ(RandState.c, before.c);  // nothing drawn
}

TEST_F(WorldTest, NoSecondShipWhileTheOnlyOneLives) {
  BattleState.ShipLimit = 1;
  ObjectTable[0].Flags = kActive | (7 << 1);
  ObjectTable[0].Behaviour = kComputerPilot;
  ObjectTable[1].Flags = kActive;
  ObjectTable[1].Behaviour = kDrifterBehaviour;
  ObjectTable[2] = ObjectTable[1];
  for (int frame = 0; frame < 2000; ++frame) {
    ObjectPass(pc, com);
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
    ObjectPass(pc, com);
    for (int i = 0; i < kWorldSlotLimit; ++i) {
      WorldObject& o = ObjectTable[static_cast<std::size_t>(i)];
      if (o.IsActive() && o.Behaviour == kComputerPilot) {
        ++spawned;
        EXPECT_GE(o.Aggression, 16);
        EXPECT_LE(o.Aggression, 47);
        EXPECT_EQ(o.Age, 0);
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
  while (!ObjectTable[0].IsActive() && frames < 100000) {
    ObjectPass(pc, com);
    ++frames;
  }
  // A second drifter comes only with the chance of 500/65536 per frame.
  EXPECT_GT(frames, 5);
  EXPECT_LT(frames, 100000);
}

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
  SinCos(0, RotWorkA);
  RandState = {0, 0, 0};
  SpawnDrifter(ObjectTable[1]);
  EXPECT_EQ(ObjectTable[1].PosX, -12000);
  EXPECT_EQ(ObjectTable[1].PosZ, 0);
}

}  // namespace
}  // namespace kestrane::test
