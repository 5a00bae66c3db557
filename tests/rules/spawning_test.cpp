/*
 * Checks how the per-frame object pass fills the world: when it adds drifters and computer ships,
 * and where a new object starts. The pass is run as a whole for the population rules and chances,
 * while single drifters are spawned directly from a preset random state. A drifter's direction
 * comes from the rotation registers as earlier work left them, so tests of position must load both
 * registers first.
 */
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
  WorldObject& o = b.ObjectTable[2];
  o.Flags = kActive | kInView | (4 << 1);
  o.State = kOnRadar;
  o.Hits = 5;
  RemoveObject(pc, o);
  // Kind, view flag and hit points outlive the removal, so they can still be read from the slot.
  // Only the active bit and the radar mark go.
  EXPECT_EQ(o.Flags, kInView | (4 << 1));
  EXPECT_EQ(o.State, 0);
  EXPECT_EQ(o.Hits, 5);
}

TEST_F(WorldTest, DrifterSpawnedInTheSamePassWhenNoneExists) {
  b.BattleState.ShipLimit = 0;
  ObjectPass(pc, com, b);
  int drifters = 0;
  for (const WorldObject& o : b.ObjectTable) {
    if (o.IsActive() && o.Behaviour == kDrifterBehaviour) ++drifters;
  }
  EXPECT_EQ(drifters, 1);
  const WorldObject& d = b.ObjectTable[0];
  EXPECT_TRUE(d.IsActive());
  // The new drifter was also stepped in the pass that made it, hence an age of 1 and not 0.
  EXPECT_EQ(d.Age, 1);
  EXPECT_EQ(d.TurnRate, 30);
  // About 12000 units away, heading for the pilot.
  const double distance =
      std::sqrt(double(d.PosX) * d.PosX + double(d.PosY) * d.PosY + double(d.PosZ) * d.PosZ);
  EXPECT_GT(distance, 11900);
  EXPECT_LT(distance, 12200);
}

// The world slots are all free here, so it is the count of ten active objects that blocks
// spawning. The unchanged random state shows that the pass stops before it rolls any dice.
TEST_F(WorldTest, NoSpawningWithTenActiveObjects) {
  for (int i = 10; i < 20; ++i) {
    b.ObjectTable[static_cast<std::size_t>(i)].Flags = kActive;  // Inert
  }
  const RandStateRecord before = b.RandState;
  ObjectPass(pc, com, b);
  for (int i = 0; i < kWorldSlotLimit; ++i)
    EXPECT_FALSE(b.ObjectTable[static_cast<std::size_t>(i)].IsActive());
  EXPECT_EQ(b.RandState.c, before.c);  // nothing drawn
}

// At 200 in 65536 per frame, 2000 frames would bring about six more ships if the limit of one were
// ignored. The two drifters are there so that the pass does not have to supply one.
TEST_F(WorldTest, NoSecondShipWhileTheOnlyOneLives) {
  b.BattleState.ShipLimit = 1;
  b.ObjectTable[0].Flags = kActive | (7 << 1);
  b.ObjectTable[0].Behaviour = kComputerPilot;
  b.ObjectTable[1].Flags = kActive;
  b.ObjectTable[1].Behaviour = kDrifterBehaviour;
  b.ObjectTable[2] = b.ObjectTable[1];
  for (int frame = 0; frame < 2000; ++frame) {
    ObjectPass(pc, com, b);
    for (int i = 3; i < kTableSize; ++i) {
      ASSERT_NE(b.ObjectTable[static_cast<std::size_t>(i)].Behaviour, kComputerPilot) << frame;
    }
  }
}

TEST_F(WorldTest, ShipChanceIsTwoHundredIn65536) {
  b.BattleState.ShipLimit = 1;
  b.ObjectTable[1].Flags = kActive;
  b.ObjectTable[1].Behaviour = kDrifterBehaviour;
  b.ObjectTable[2] = b.ObjectTable[1];
  int spawned = 0;
  const int frames = 50000;
  for (int frame = 0; frame < frames; ++frame) {
    ObjectPass(pc, com, b);
    for (int i = 0; i < kWorldSlotLimit; ++i) {
      WorldObject& o = b.ObjectTable[static_cast<std::size_t>(i)];
      if (o.IsActive() && o.Behaviour == kComputerPilot) {
        ++spawned;
        EXPECT_GE(o.Aggression, 16);
        EXPECT_LE(o.Aggression, 47);
        EXPECT_EQ(o.Age, 0);
        // Freeing the slot brings the count back under the limit of one, so the next frame can
        // roll again.
        o.Flags = 0;
      }
    }
  }
  // 200/65536 of 50000 frames: about 153.
  EXPECT_GT(spawned, 100);
  EXPECT_LT(spawned, 210);
}

// Slot 1 holds the shared object. If it did not count, the pass would find no drifter and add one
// in the very first frame. By chance alone the wait averages 65536 / 500, or about 131 frames.
TEST_F(WorldTest, SharedObjectCountsAsADrifter) {
  b.BattleState.ShipLimit = 0;
  b.ObjectTable[1].Flags = kActive;
  b.ObjectTable[1].Behaviour = kDrifterBehaviour;
  int frames = 0;
  while (!b.ObjectTable[0].IsActive() && frames < 100000) {
    ObjectPass(pc, com, b);
    ++frames;
  }
  // A second drifter comes only with the chance of 500/65536 per frame.
  EXPECT_GT(frames, 5);
  EXPECT_LT(frames, 100000);
}

// A byte divided by 43 gives 0 to 5, and 215 upward selects the last template. Its ship kind, 70
// hit points and 1 point are kept, but the behaviour is a drifter's.
TEST_F(WorldTest, HighRandomByteSpawnsADrifterWithTheShipTemplate) {
  b.RandState = {0, 220, 0};  // first draw 220: template 220 / 43 = 5
  SpawnDrifter(b, b.ObjectTable[4]);
  const WorldObject& o = b.ObjectTable[4];
  EXPECT_EQ(o.Kind(), 7);
  EXPECT_EQ(o.Hits, 70);
  EXPECT_EQ(o.Points, 1);
  EXPECT_EQ(o.Behaviour, kDrifterBehaviour);
  EXPECT_FALSE(IsRockKind(o));
}

TEST_F(WorldTest, SpawnPositionFollowsTheLeftOverWorkRegisters) {
  // With both work registers at angle 0 the object comes from straight ahead.
  SinCos(0, b.Registers.RotWorkA);
  SinCos(0, b.Registers.RotWorkB);
  b.RandState = {0, 0, 0};  // offsets of 0
  SpawnDrifter(b, b.ObjectTable[0]);
  EXPECT_EQ(b.ObjectTable[0].PosX, 0);
  EXPECT_EQ(b.ObjectTable[0].PosY, 0);
  EXPECT_EQ(b.ObjectTable[0].PosZ, 12000);
  // A quarter turn left in b.Registers.RotWorkB puts it on the -x side.
  SinCos(512, b.Registers.RotWorkB);
  // Both registers are loaded again before the second spawn, as its direction depends on whatever
  // they hold at that moment.
  SinCos(0, b.Registers.RotWorkA);
  b.RandState = {0, 0, 0};
  SpawnDrifter(b, b.ObjectTable[1]);
  EXPECT_EQ(b.ObjectTable[1].PosX, -12000);
  EXPECT_EQ(b.ObjectTable[1].PosZ, 0);
}

}  // namespace
}  // namespace kestrane::test
