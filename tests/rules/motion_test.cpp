/*
 * Tests how objects aim, turn, move, strike, break up and collide. Objects are written straight
 * into table slots or built from templates, and one behaviour function is called per step, with no
 * frame loop around it. Damage meets in the shared battle state: a missile or a collision lowers
 * the shields and may kill the pilot, while a destroyed object leaves its slot, may credit points
 * and fragments when in view, and is reported over the link if it was the shared drifter.
 */
#include "rules/motion.h"

#include "rules/protocol.h"
#include "support/engine_fixture.h"

namespace kestrane::test {
namespace {

using MotionTest = EngineTest;

struct AimCase {
  std::int16_t x, y, z;
  std::uint16_t pitch, yaw;  // low 11 bits
  std::int8_t vx, vy, vz;    // at speed 50
};

TEST_F(MotionTest, AimAnglesAndVelocityExamples) {
  const AimCase cases[] = {
      {1000, 0, 4000, 0, static_cast<std::uint16_t>(2048 - 79), 12, 0, 49},
      {0, -1000, 4000, 79, 0, 0, -12, 49},
  };
  for (const AimCase& c : cases) {
    const AimResult aim = AimAngles(b.Registers, c.x, c.y, c.z);
    EXPECT_EQ(aim.Pitch & 2047, c.pitch) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(aim.Yaw & 2047, c.yaw);
    WorldObject o{};
    o.Speed = 50;
    o.Pitch = aim.Pitch;
    o.Yaw = aim.Yaw;
    SetVelocity(b.Registers, o);
    EXPECT_EQ(o.VelX, c.vx);
    EXPECT_EQ(o.VelY, c.vy);
    EXPECT_EQ(o.VelZ, c.vz);
  }
  // A target behind the origin checks the signs on the other side. Its distance is about 6164, so
  // the x speed is 50 * -3000 / 6164 = -24.
  const AimResult aim = AimAngles(b.Registers, -3000, 2000, -5000);
  WorldObject o{};
  o.Speed = 50;
  o.Pitch = aim.Pitch;
  o.Yaw = aim.Yaw;
  SetVelocity(b.Registers, o);
  EXPECT_EQ(o.VelX, -24);
  EXPECT_EQ(o.VelY, 16);
  EXPECT_EQ(o.VelZ, -41);
}

TEST_F(MotionTest, TurnTowardTakesTheLongWayAcrossZero) {
  WorldObject o{};
  o.TurnRate = 25;
  // The short way from 2040 to 8 is 16 units up through zero. TurnToward uses the plain difference
  // of 2032 instead and moves down by the turn rate, to 2015. The yaw is just 10 away, less than
  // the rate of 25, so it lands exactly on its goal.
  o.Pitch = 2040;
  o.Yaw = 100;
  const TurnResult r = TurnToward(o, 8, 110);
  EXPECT_EQ(r.PitchDifference, 2032);
  EXPECT_EQ(r.YawDifference, 10);
  EXPECT_EQ(o.Pitch, 2015);
  EXPECT_EQ(o.Yaw, 110);
  o.TurnRate = 0;
  TurnToward(o, 500, 500);
  EXPECT_EQ(o.Pitch, 2015);
}

TEST_F(MotionTest, BoxTestBounds) {
  // The bound is exclusive and applies to the absolute value on each axis.
  EXPECT_TRUE(BoxTest(199, -199, 0, 200));
  EXPECT_FALSE(BoxTest(200, 0, 0, 200));
  EXPECT_FALSE(BoxTest(0, -200, 0, 200));
  EXPECT_FALSE(BoxTest(0, 0, -32768, 32768));  // |-32768| counts as 32768
  EXPECT_TRUE(BoxTest(0, 0, -32768, 32769));
}

TEST_F(MotionTest, MoveOutOfTheWorldRemovesSilently) {
  WorldObject& o = b.ObjectTable[2];
  o.Flags = kActive | kInView;
  o.State = kOnRadar;
  o.Points = 5;
  // The first move reaches 32767, the last 16-bit position; the second would reach 32774 and
  // removes the object. Its 5 points are not credited although it is in view.
  o.PosX = 32760;
  o.VelX = 7;
  MoveObject(pc, o);
  EXPECT_TRUE(o.IsActive());
  MoveObject(pc, o);
  EXPECT_FALSE(o.IsActive());
  EXPECT_EQ(o.State & kOnRadar, 0);
  EXPECT_EQ(b.BattleState.BattlePoints, 0);

  // A duel opponent's ship flies on past the edge, its position whole.
  WorldObject& opponent = b.ObjectTable[0];
  opponent.Flags = kActive;
  // kRemoteOwned exempts the ship from removal, so its position must be held in more than 16 bits.
  opponent.State = kRemoteOwned;
  opponent.PosZ = -32760;
  opponent.VelZ = -7;
  MoveObject(pc, opponent);
  MoveObject(pc, opponent);
  EXPECT_TRUE(opponent.IsActive());
  EXPECT_EQ(opponent.PosZ, -32774);
}

WorldObject& PlaceMissile(ObjectTableType& objects, int slot, std::int32_t x, std::int32_t y,
                          std::int32_t z) {
  WorldObject& m = objects[static_cast<std::size_t>(slot)];
  // The template is copied first, so that the behaviour, target and position set below are the
  // ones that stay. The returned reference points into the table itself, so callers can go on
  // changing the live missile.
  CopyTemplate(m, kTemplates[kMissileTemplate]);
  m.Behaviour = kHomingMissile;
  m.Target = kNoTarget;
  m.PosX = x;
  m.PosY = y;
  m.PosZ = z;
  return m;
}

TEST_F(MotionTest, MissileStrikesInsideTheBoxOnly) {
  // All three axes are at 199, just inside the box of 200, so the missile strikes and the shields
  // drop from 60 to 10. Below, a single axis at 200 is enough to miss.
  PlaceMissile(b.ObjectTable, 3, 199, -199, 199);
  b.BattleState.Shields = 60;
  HomingMissile(pc, com, b, 3);
  EXPECT_FALSE(b.ObjectTable[3].IsActive());
  EXPECT_EQ(b.BattleState.Shields, 10);

  PlaceMissile(b.ObjectTable, 3, 200, 0, 0);
  HomingMissile(pc, com, b, 3);
  EXPECT_TRUE(b.ObjectTable[3].IsActive());
  EXPECT_EQ(b.BattleState.Shields, 10);
  EXPECT_LT(b.ObjectTable[3].PosX, 200);  // flew on toward the pilot
}

TEST_F(MotionTest, MissileStrikeOnTheShields) {
  struct {
    std::uint16_t shields, after;
    // The pilot dies when the 50 points exceed the shields: 49 is fatal, while 50 ends at exactly
    // 0 and alive.
    std::uint8_t dead;
  } cases[] = {{49, 0, 1}, {50, 0, 0}, {71, 21, 0}};
  for (const auto& c : cases) {
    b.BattleState.Shields = c.shields;
    b.BattleState.PlayerDead = 0;
    PlaceMissile(b.ObjectTable, 3, 10, 10, 10);
    HomingMissile(pc, com, b, 3);
    EXPECT_EQ(b.BattleState.Shields, c.after) << c.shields;
    EXPECT_EQ(b.BattleState.PlayerDead, c.dead) << c.shields;
  }
}

TEST_F(MotionTest, MissileAtAnObjectDamagesItAndReportsTheSharedObject) {
  WorldObject& shared = b.ObjectTable[1];
  shared.Flags = kActive;
  shared.Behaviour = kDrifterBehaviour;
  shared.Hits = 12;
  shared.Points = 5;
  shared.PosX = 2000;
  // The missile starts 50 units from its target, inside the strike box. The 12 hit points do not
  // withstand the strike, so one call destroys the object.
  WorldObject& m = PlaceMissile(b.ObjectTable, 4, 2050, 0, 0);
  m.Target = 1;
  HomingMissile(pc, com, b, 4);
  EXPECT_FALSE(shared.IsActive());
  EXPECT_EQ(b.BattleState.BattlePoints, 0);  // out of view: no points
  EXPECT_EQ(Sent(), std::vector<std::uint8_t>{kLinkSharedLost});
}

TEST_F(MotionTest, MissileWithALostTargetExplodesInView) {
  WorldObject& m = PlaceMissile(b.ObjectTable, 4, 5000, 0, 0);
  // Slot 6 holds no active object, which makes the target count as lost.
  m.Target = 6;
  m.Flags |= kInView;
  HomingMissile(pc, com, b, 4);
  int debris = 0;
  for (const WorldObject& o : b.ObjectTable) {
    if (o.IsActive() && o.Behaviour == kDebris) ++debris;
  }
  EXPECT_EQ(debris, 2);
}

TEST_F(MotionTest, DestroyInViewCreditsPointsAndMakesFragments) {
  WorldObject& ship = b.ObjectTable[5];
  CopyTemplate(ship, kTemplates[kShipTemplateA]);
  ship.Flags |= kInView;
  ship.VelX = 10;
  ship.PosZ = 3000;
  DestroyObject(pc, b, 5);
  EXPECT_EQ(b.BattleState.BattlePoints, 1);
  // The ship breaks into six pieces: one reuses its own slot 5, the others fill the free slots 0
  // to 4.
  for (int slot : {0, 1, 2, 3, 4, 5}) {
    const WorldObject& f = b.ObjectTable[static_cast<std::size_t>(slot)];
    EXPECT_TRUE(f.IsActive()) << slot;
    EXPECT_EQ(f.Kind(), 3);
    EXPECT_EQ(f.Behaviour, kDebris);
    EXPECT_EQ(f.Hits, 0);
    EXPECT_EQ(f.Fragments, 0);
    EXPECT_EQ(f.Age, 1);  // one Debris step already
    EXPECT_GE(f.Life, 19);
    EXPECT_LE(f.Life, 50);
    EXPECT_EQ(f.Points, 1);  // kept from the parent
  }
}

TEST_F(MotionTest, FragmentsWhenTheTableIsFull) {
  for (int i = 0; i < kWorldSlotLimit; ++i) {
    WorldObject& o = b.ObjectTable[static_cast<std::size_t>(i)];
    o.Flags = kActive;
    o.Behaviour = kInert;
    // Any age above 1 makes these objects better candidates for replacement than a fragment that
    // has just been made.
    o.Age = 10;
  }
  b.ObjectTable[7].Age = 50;
  b.ObjectTable[8].Age = 50;
  WorldObject& ship = b.ObjectTable[3];
  CopyTemplate(ship, kTemplates[kShipTemplateA]);
  ship.Flags |= kInView;
  ship.Age = 0;
  DestroyObject(pc, b, 3);
  // First fragment in the ship's own slot, then the largest Age (the last of
  // equals): 8, then 7 (Age 50 against the fragment's 1 in slot 8), and so on.
  EXPECT_EQ(b.ObjectTable[3].Behaviour, kDebris);
  EXPECT_EQ(b.ObjectTable[8].Behaviour, kDebris);
  EXPECT_EQ(b.ObjectTable[7].Behaviour, kDebris);
  int debris = 0;
  for (int i = 0; i < kWorldSlotLimit; ++i) {
    if (b.ObjectTable[static_cast<std::size_t>(i)].Behaviour == kDebris) ++debris;
  }
  // Just three slots are fixed by the ages set above, so the total is given as a range; six is the
  // number of fragments this ship makes.
  EXPECT_GE(debris, 3);
  EXPECT_LE(debris, 6);
}

TEST_F(MotionTest, DebrisExpiresWithoutABlip) {
  WorldObject& f = b.ObjectTable[2];
  f.Flags = kActive | (3 << 1);
  f.Behaviour = kDebris;
  f.Life = 2;
  // For debris these bytes serve as signed turn steps: the first is added to Roll, the second to
  // Pitch. The byte for -3 must be sign-extended, or Pitch would become 253.
  f.BlipPos = {5, static_cast<std::uint8_t>(-3), 0};
  Debris(pc, b, 2);
  EXPECT_TRUE(f.IsActive());
  EXPECT_EQ(f.Roll, 5);
  EXPECT_EQ(f.Pitch, static_cast<std::uint16_t>(-3));
  Debris(pc, b, 2);
  EXPECT_FALSE(f.IsActive());
}

TEST_F(MotionTest, DrifterTumblesByKindAndReactsToTheLostSharedObject) {
  WorldObject& rock = b.ObjectTable[1];
  rock.Flags = kActive | (1 << 1);  // kind 1: odd
  rock.Behaviour = kDrifterBehaviour;
  rock.VelZ = -3;
  Drifter(pc, b, 1);
  EXPECT_EQ(rock.Pitch, 55);
  EXPECT_EQ(rock.Roll, static_cast<std::uint16_t>(-32));
  EXPECT_EQ(rock.PosZ, -3);
  // The flag works as a one-time message: the drifter that reacts to it disappears and sets it
  // back to 0. An even kind leaves it standing, as the second half shows.
  b.BattleState.SharedObjectLost = 1;
  Drifter(pc, b, 1);
  EXPECT_FALSE(rock.IsActive());
  EXPECT_EQ(b.BattleState.SharedObjectLost, 0);

  WorldObject& flat = b.ObjectTable[1];
  flat.Flags = kActive | (2 << 1);  // kind 2: no tumble, no reaction
  // This is the same slot as the rock above, so the angles left by its tumbling have to be
  // cleared.
  flat.Pitch = flat.Roll = 0;
  b.BattleState.SharedObjectLost = 1;
  Drifter(pc, b, 1);
  EXPECT_TRUE(flat.IsActive());
  EXPECT_EQ(flat.Pitch, 0);
  EXPECT_EQ(b.BattleState.SharedObjectLost, 1);
}

TEST_F(MotionTest, CollisionRules) {
  b.ObjectTable[1].Flags = kActive;  // the shared object: 12 hit points
  b.ObjectTable[1].Behaviour = kDrifterBehaviour;
  b.ObjectTable[1].Hits = 12;
  // The collision box has an exclusive bound of 100: 99 hits, and the -100 of slot 4 misses. Slot
  // 12 sits right at the pilot's position and is spared solely because of its slot number.
  b.ObjectTable[1].PosX = 99;
  b.ObjectTable[1].State = kOnRadar;
  b.ObjectTable[4].Flags = kActive;  // just outside
  b.ObjectTable[4].Hits = 12;
  b.ObjectTable[4].PosY = -100;
  b.ObjectTable[12].Flags = kActive;  // beyond the world slots
  b.ObjectTable[12].Hits = 12;
  Collisions(pc, com, b);
  EXPECT_FALSE(b.ObjectTable[1].IsActive());
  EXPECT_EQ(b.ObjectTable[1].State & kOnRadar, 0);
  EXPECT_TRUE(b.ObjectTable[4].IsActive());
  EXPECT_TRUE(b.ObjectTable[12].IsActive());
  EXPECT_EQ(b.BattleState.Shields, 71 - 12);
  EXPECT_EQ(b.BattleState.PlayerDead, 0);
  EXPECT_EQ(b.BattleState.BattlePoints, 0);
  EXPECT_EQ(Sent(), std::vector<std::uint8_t>{kLinkSharedLost});

  b.ObjectTable[3].Flags = kActive;  // a ship with more hit points than shield
  // The shields stand at 71 - 12 = 59 by now, so 70 hit points are more than they can take.
  b.ObjectTable[3].Hits = 70;
  Collisions(pc, com, b);
  EXPECT_EQ(b.BattleState.Shields, 0);
  EXPECT_EQ(b.BattleState.PlayerDead, 1);

  b.BattleState.PlayerDead = 0;
  b.BattleState.Shields = 71;
  b.ObjectTable[0].Flags = kActive;  // a duel opponent outside the 16-bit world
  b.ObjectTable[0].State = kRemoteOwned;
  b.ObjectTable[0].Hits = 1;
  // The full position is 65546. Cut to 16 bits it would be 10 and count as a hit.
  b.ObjectTable[0].PosZ = 65536 + 10;  // whose low 16 bits would be near
  Collisions(pc, com, b);
  EXPECT_TRUE(b.ObjectTable[0].IsActive());
  EXPECT_EQ(b.BattleState.PlayerDead, 0);
  b.ObjectTable[0].PosZ = 10;  // the opponent: fatal at once
  Collisions(pc, com, b);
  EXPECT_EQ(b.BattleState.PlayerDead, 1);
  // The shields stay at 71: ramming the opponent kills outright, without subtracting its hit
  // points.
  EXPECT_EQ(b.BattleState.Shields, 71);
}

}  // namespace
}  // namespace kestrane::test
