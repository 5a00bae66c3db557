#include "rules/weapons.h"

#include <vector>

#include "rules/motion.h"
#include "rules/protocol.h"
#include "state/battle_state.h"
#include "state/keys.h"
#include "support/combat_fixture.h"

namespace kestrane::test {
namespace {

using WeaponsTest = CombatTest;

// The parts of a frame that touch the laser: regeneration, the laser step,
// then the fire keys of the pilot step.
void LaserFrame(Pc& pc, Com& com) {
  Regenerate();
  LaserStep(pc, com);
  FireKeys(pc);
}

TEST_F(WeaponsTest, AltHeldDrainsTheEnergyThenFiresEveryThirdFrame) {
  KeyState.KeyAlt = 1;
  std::vector<int> energy;
  std::vector<bool> fired;
  for (int frame = 0; frame < 40; ++frame) {
    ViewBuffer = {};
    LaserFrame(pc, com);
    energy.push_back(BattleState.LaserEnergy);
    fired.push_back(LitPixels() != 0);
  }
  // The first frame only requests; then 3 spent at 71, 2 net each later frame.
  EXPECT_EQ(energy[0], 71);
  EXPECT_FALSE(fired[0]);
  EXPECT_EQ(energy[1], 68);
  EXPECT_EQ(energy[2], 66);
  EXPECT_EQ(energy[33], 4);  // 68 - 2 * 32
  // Low: 5 -> 2 fires, 3 waits, 4 -> 1 fires, 2 and 3 wait, 4 -> 1 ...
  const std::vector<int> tail = {2, 3, 1, 2, 3, 1};
  EXPECT_EQ(std::vector<int>(energy.begin() + 34, energy.end()), tail);
  const std::vector<bool> tailFired = {true, false, true, false, false, true};
  EXPECT_EQ(std::vector<bool>(fired.begin() + 34, fired.end()), tailFired);
}

TEST_F(WeaponsTest, ShotWaitsForEnergyFourEvenAfterAltIsReleased) {
  BattleState.LaserEnergy = 2;
  KeyState.KeyAlt = 1;
  FireKeys(pc);
  KeyState.KeyAlt = 0;
  ASSERT_TRUE(WeaponState.LaserRequest);
  LaserFrame(pc, com);
  EXPECT_EQ(BattleState.LaserEnergy, 3);
  EXPECT_TRUE(WeaponState.LaserRequest);
  EXPECT_EQ(LitPixels(), 0);
  LaserFrame(pc, com);
  EXPECT_EQ(BattleState.LaserEnergy, 1);
  EXPECT_FALSE(WeaponState.LaserRequest);
  EXPECT_NE(LitPixels(), 0);
}

TEST_F(WeaponsTest, FireKeysDoNothingInTheSideViews) {
  InView(0, 7, 0, 0, 2000);
  KeyState.KeyAlt = 1;
  KeyState.KeyCtrl = 1;
  for (std::uint16_t view : {kViewLeft, kViewRight}) {
    BattleState.ViewDirection = view;
    BattleState.ControlByte = 0;
    FireKeys(pc);
    EXPECT_FALSE(WeaponState.LaserRequest);
    EXPECT_EQ(BattleState.ControlByte, 0);
    EXPECT_EQ(BattleState.MissilesLeft, 3);
  }
}

TEST_F(WeaponsTest, LaserOnTheOpponentSetsTheEventWhateverTheEnergy) {
  InView(0, 7, 0, 0, 2000);
  BattleState.LaserEnergy = 0;
  BattleState.ViewDirection = kViewRear;
  KeyState.KeyAlt = 1;
  FireKeys(pc);
  EXPECT_EQ(BattleState.ControlByte, kEventLaserHit);
  // Any other object under the crosshair: a request, no event.
  ObjectTable[0].Flags = 0;
  InView(2, 7, 0, 0, 2000);
  BattleState.ControlByte = 0;
  FireKeys(pc);
  EXPECT_EQ(BattleState.ControlByte, 0);
  EXPECT_TRUE(WeaponState.LaserRequest);
}

struct HitsCase {
  std::uint8_t kind;
  std::uint8_t hits;
  int shotsToDestroy;
};

TEST_F(WeaponsTest, ShotsNeededToDestroy) {
  // A ship of 70 hit points takes 36 hits; an incoming missile 3.
  const HitsCase cases[] = {{7, 70, 36}, {5, 4, 3}, {3, 0, 1}};
  for (const HitsCase& c : cases) {
    WorldObject& target = InView(2, c.kind, 10, -10, 3000, c.hits);
    target.Points = 1;
    target.Aggression = 252;
    BattleState.BattlePoints = 0;
    int shots = 0;
    while (target.IsActive() && shots < 100) {
      WeaponState.LaserRequest = 1;
      BattleState.LaserEnergy = kLaserFull;
      LaserStep(pc, com);
      ++shots;
      EXPECT_TRUE(target.State & kHitByPlayer);
      EXPECT_EQ(target.Aggression, 255);
      if (shots == c.shotsToDestroy - 1) {
        EXPECT_EQ(ObjectTable[2].Hits, c.hits % 2);
      }
    }
    EXPECT_EQ(shots, c.shotsToDestroy) << "kind " << int{c.kind};
    EXPECT_EQ(BattleState.BattlePoints, 1);
    ObjectTable = {};
  }
}

struct TargetCase {
  const char* what;
  std::uint16_t depthA, depthB;  // slots 3 and 5
  int expected;
};

TEST_F(WeaponsTest, CrosshairTakesTheNearestThenTheLowerSlot) {
  const TargetCase cases[] = {
      {"nearer higher slot", 4000, 2500, 5},
      {"nearer lower slot", 2500, 4000, 3},
      {"equal depth", 3000, 3000, 3},
  };
  for (const TargetCase& c : cases) {
    InView(3, 6, 0, 0, c.depthA);
    InView(5, 0, 0, 0, c.depthB);
    EXPECT_EQ(CrosshairTarget(), c.expected) << c.what;
  }
}

TEST_F(WeaponsTest, CrosshairHalfWidthFollowsTheKind) {
  // Kind 6 at depth 2560: half-width 50*256/2560 + 2 = 7, so |x| * 256 / 2560
  // must stay below 7: x up to 69 is under the crosshair, 70 is not.
  InView(4, 6, 69, -69, 2560);
  EXPECT_EQ(CrosshairTarget(), 4);
  ObjectTable[4].ViewX = 70;
  EXPECT_EQ(CrosshairTarget(), kNoSlot);
  // Out of view or inactive objects never count.
  InView(4, 6, 0, 0, 2560).Flags = static_cast<std::uint8_t>(kActive | (6 << 1));
  EXPECT_EQ(CrosshairTarget(), kNoSlot);
}

TEST_F(WeaponsTest, DottedBeamsOnAMissSolidOnAHit) {
  WeaponState.LaserRequest = 1;
  LaserStep(pc, com);
  EXPECT_EQ(FillPattern, 0x55);
  EXPECT_EQ(BattleState.LaserEnergy, 68);
  InView(2, 7, 0, 0, 3000);
  WeaponState.LaserRequest = 1;
  LaserStep(pc, com);
  EXPECT_EQ(FillPattern, 0xFF);
}

TEST_F(WeaponsTest, BeamsRunFromTheFourStartsToOneJitteredAimPoint) {
  FillPattern = 0xFF;
  LaserBeams();
  for (int start : {70, 442, 50, 462}) {
    bool lit = false;
    for (int x = start - 4; x <= start + 4; ++x) lit = lit || Lit(x, 126);
    EXPECT_TRUE(lit) << start;
  }
  EXPECT_GT(LitPixels(), 4 * 150);
  // Nothing beyond the aim point's jitter box.
  for (int y = 0; y < 62; ++y) {
    for (int x = 0; x < 512; ++x) ASSERT_FALSE(Lit(x, y)) << x << "," << y;
  }
}

TEST_F(WeaponsTest, RemoteOwnedShipIsNeverDestroyedHere) {
  WorldObject& ship = InView(0, 7, 0, 0, 3000, 1);
  ship.State = kRemoteOwned;
  WeaponState.LaserRequest = 1;
  LaserStep(pc, com);
  EXPECT_TRUE(ship.IsActive());
  EXPECT_EQ(ship.Hits, 255);
}

TEST_F(WeaponsTest, LaserDestroyingTheSharedObjectTellsTheOtherSide) {
  WorldObject& shared = InView(1, 0, 0, 0, 3000, 1);
  shared.Behaviour = kDrifterBehaviour;
  shared.Points = 5;
  WeaponState.LaserRequest = 1;
  LaserStep(pc, com);
  EXPECT_FALSE(shared.IsActive() && shared.Behaviour == kDrifterBehaviour);
  EXPECT_EQ(BattleState.BattlePoints, 5);
  EXPECT_EQ(Sent(), std::vector<std::uint8_t>{kLinkSharedLost});
}

TEST_F(MissileTest, LaunchNeedsANewPressOfCtrl) {
  NextRandom(500);  // just not a jam
  FireKeys(pc);
  EXPECT_EQ(Queued(), "Missile launched.\r");
  EXPECT_EQ(BattleState.MissilesLeft, 2);
  EXPECT_EQ(KeyState.KeyCtrl, 0);
  const WorldObject& missile = ObjectTable[0];
  EXPECT_TRUE(missile.IsActive());
  EXPECT_EQ(missile.Kind(), 5);
  EXPECT_EQ(missile.Behaviour, kHomingMissile);
  EXPECT_EQ(missile.Target, 2);
  EXPECT_EQ(BattleState.ControlByte, 0);  // not at the opponent's slot
  FireKeys(pc);
  EXPECT_EQ(BattleState.MissilesLeft, 2);
  KeyState.KeyCtrl = 1;  // the keyboard's next press code
  NextRandom(40000);
  FireKeys(pc);
  EXPECT_EQ(BattleState.MissilesLeft, 1);
}

TEST_F(MissileTest, NoTargetOrNoMissilesDoesNothing) {
  target->Flags = 0;
  FireKeys(pc);
  EXPECT_EQ(BattleState.MissilesLeft, 3);
  EXPECT_EQ(KeyState.KeyCtrl, 1);
  InView(2, 7, 0, 0, 3000);
  BattleState.MissilesLeft = 0;
  FireKeys(pc);
  EXPECT_EQ(Queued(), "");
  EXPECT_EQ(WeaponState.MissileTarget, kNoSlot);
}

TEST_F(MissileTest, AtTheOpponentSetsTheEvent) {
  ObjectTable[0] = *target;
  ObjectTable[2] = {};
  NextRandom(1000);
  FireKeys(pc);
  EXPECT_EQ(BattleState.ControlByte, kEventMissile);
  EXPECT_EQ(ObjectTable[1].Target, 0);
}

TEST_F(MissileTest, StartsBelowThePilotAimedAtTheTarget) {
  target->PosX = 0;
  target->PosY = 0;
  target->PosZ = 4000;
  LaunchMissile(pc, 2);
  const WorldObject& missile = ObjectTable[0];
  // From (0, 100, 0), aimed along the target's direction from the pilot,
  // three moves of speed 50.
  EXPECT_EQ(missile.PosX, 0);
  EXPECT_EQ(missile.PosY, 100);
  EXPECT_EQ(missile.PosZ, 150);
  EXPECT_EQ(missile.Speed, 50);
  EXPECT_EQ(missile.Hits, 4);

  // Rolled a quarter turn, "below" lies along x.
  ObjectTable[0] = {};
  BattleState.PlayerRoll = 512;
  LaunchMissile(pc, 2);
  EXPECT_EQ(ObjectTable[0].PosY, 3 * ObjectTable[0].VelY);
  EXPECT_EQ(ObjectTable[0].PosX, 100 + 3 * ObjectTable[0].VelX);
}

TEST_F(MissileTest, EnemyMissileStartsAtTheShooter) {
  WorldObject& shooter = *target;
  shooter.PosX = 5000;
  shooter.VelX = -20;
  shooter.Points = 1;
  LaunchEnemyMissile(pc, 2);
  const WorldObject& missile = ObjectTable[0];
  EXPECT_EQ(missile.Behaviour, kHomingMissile);
  EXPECT_EQ(missile.Target, kNoTarget);
  EXPECT_EQ(missile.PosX, 5000 - 60);
  EXPECT_EQ(missile.Points, 0);
}

TEST_F(WeaponsTest, MakeRoomTakesTheFirstSlotOffTheRadar) {
  for (int slot = 0; slot < kWorldSlotLimit; ++slot) InView(slot, 3, 0, 0, 2000);
  ObjectTable[0].State = 0;  // slots 0 and 1 are never taken
  ObjectTable[1].State = 0;
  ObjectTable[6].State = 0;
  ObjectTable[8].State = 0;
  EXPECT_EQ(MakeRoom(pc), 6);
  EXPECT_TRUE(ObjectTable[6].IsActive());  // returned as it is
}

TEST_F(WeaponsTest, MakeRoomWithAllOnTheRadarTakesARandomSlot) {
  struct Case {
    std::uint16_t random;
    int slot;
  };
  for (const Case c : {Case{0x00FF, 3}, Case{0x0F00, 18}, Case{0xA512, 8}}) {
    for (int slot = 0; slot < kTableSize; ++slot) InView(slot, 3, 0, 0, 2000);
    NextRandom(c.random);
    EXPECT_EQ(MakeRoom(pc), c.slot);
    EXPECT_FALSE(ObjectTable[static_cast<std::size_t>(c.slot)].IsActive());
    EXPECT_FALSE(ObjectTable[static_cast<std::size_t>(c.slot)].State & kOnRadar);
  }
  // A launch then lands there.
  for (int slot = 0; slot < kTableSize; ++slot) InView(slot, 3, 0, 0, 2000);
  NextRandom(0x0F00);
  LaunchEnemyMissile(pc, 4);
  EXPECT_EQ(ObjectTable[18].Behaviour, kHomingMissile);
}

}  // namespace
}  // namespace kestrane::test
