/*
 * Covers the player's own weapons, from the fire keys through the laser and missiles to the effect
 * on targets, points and the opponent. Pressing Alt only leaves a request, which the laser step of
 * a later frame turns into a shot once there is enough energy. Ctrl launches a missile at once at
 * the object under the crosshair. Slot 0 is the opponent and slot 1 the shared object; hits on
 * these also have to reach the other machine, as an event in the control byte or a byte on the
 * line.
 */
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
void LaserFrame(Pc& pc, Com& com, Battle& b) {
  // The keys come last, so a request made in this frame is served in the next at the earliest,
  // after one more point of energy.
  Regenerate(b.BattleState);
  LaserStep(pc, com, b);
  FireKeys(pc, b);
}

// A shot costs 3 but needs 4 in store after the frame's gain of 1. While the store is high a beam
// goes out each frame after the first; once it is low, two frames of waiting pay for the next
// shot.
TEST_F(WeaponsTest, AltHeldDrainsTheEnergyThenFiresEveryThirdFrame) {
  b.KeyState.KeyAlt = 1;
  std::vector<int> energy;
  std::vector<bool> fired;
  for (int frame = 0; frame < 40; ++frame) {
    // Cleared so that lit pixels can only come from this frame's beams.
    b.Drawing.ViewBuffer = {};
    LaserFrame(pc, com, b);
    energy.push_back(b.BattleState.LaserEnergy);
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

// The gain lifts 2 to 3, which is too little, and the request stays. The next frame reaches 4,
// fires and leaves 1. With Alt released nothing renews the request, so it ends up cleared.
TEST_F(WeaponsTest, ShotWaitsForEnergyFourEvenAfterAltIsReleased) {
  b.BattleState.LaserEnergy = 2;
  b.KeyState.KeyAlt = 1;
  FireKeys(pc, b);
  b.KeyState.KeyAlt = 0;
  ASSERT_TRUE(b.WeaponState.LaserRequest);
  LaserFrame(pc, com, b);
  EXPECT_EQ(b.BattleState.LaserEnergy, 3);
  EXPECT_TRUE(b.WeaponState.LaserRequest);
  EXPECT_EQ(LitPixels(), 0);
  LaserFrame(pc, com, b);
  EXPECT_EQ(b.BattleState.LaserEnergy, 1);
  EXPECT_FALSE(b.WeaponState.LaserRequest);
  EXPECT_NE(LitPixels(), 0);
}

// A target stands under the crosshair and both keys are down, so only the view direction can hold
// the weapons back.
TEST_F(WeaponsTest, FireKeysDoNothingInTheSideViews) {
  InView(b.ObjectTable, 0, 7, 0, 0, 2000);
  b.KeyState.KeyAlt = 1;
  b.KeyState.KeyCtrl = 1;
  for (std::uint16_t view : {kViewLeft, kViewRight}) {
    b.BattleState.ViewDirection = view;
    b.BattleState.ControlByte = 0;
    FireKeys(pc, b);
    EXPECT_FALSE(b.WeaponState.LaserRequest);
    EXPECT_EQ(b.BattleState.ControlByte, 0);
    EXPECT_EQ(b.BattleState.MissilesLeft, 3);
  }
}

TEST_F(WeaponsTest, LaserOnTheOpponentSetsTheEventWhateverTheEnergy) {
  InView(b.ObjectTable, 0, 7, 0, 0, 2000);
  // With no energy of its own this side could not draw a beam, yet the event goes out. The rear
  // view allows firing, unlike the two side views.
  b.BattleState.LaserEnergy = 0;
  b.BattleState.ViewDirection = kViewRear;
  b.KeyState.KeyAlt = 1;
  FireKeys(pc, b);
  EXPECT_EQ(b.BattleState.ControlByte, 0x60);  // the event form, laser
  // Any other object under the crosshair: a request, no event.
  b.ObjectTable[0].Flags = 0;
  InView(b.ObjectTable, 2, 7, 0, 0, 2000);
  b.BattleState.ControlByte = 0;
  FireKeys(pc, b);
  EXPECT_EQ(b.BattleState.ControlByte, 0);
  EXPECT_TRUE(b.WeaponState.LaserRequest);
}

struct HitsCase {
  std::uint8_t kind;
  std::uint8_t hits;
  int shotsToDestroy;
};

// A shot takes 2 hit points, and the target falls when the count would drop below zero. From 70,
// 35 shots reach exactly 0 and the 36th destroys; 4 goes to 2, 0 and gone.
TEST_F(WeaponsTest, ShotsNeededToDestroy) {
  // A ship of 70 hit points takes 36 hits; an incoming missile 3.
  const HitsCase cases[] = {{7, 70, 36}, {5, 4, 3}, {3, 0, 1}};
  for (const HitsCase& c : cases) {
    WorldObject& target = InView(b.ObjectTable, 2, c.kind, 10, -10, 3000, c.hits);
    target.Points = 1;
    // Close to the top of a byte, to show that being hit raises aggression to 255 and stops there
    // instead of wrapping to a small value.
    target.Aggression = 252;
    b.BattleState.BattlePoints = 0;
    int shots = 0;
    while (target.IsActive() && shots < 100) {
      // The laser step uses up both the request and energy, so they are restored for each shot.
      b.WeaponState.LaserRequest = 1;
      b.BattleState.LaserEnergy = kLaserFull;
      LaserStep(pc, com, b);
      ++shots;
      EXPECT_TRUE(target.State & kHitByPlayer);
      EXPECT_EQ(target.Aggression, 255);
      // One shot before the end the remainder is what division by 2 leaves over. The target with 0
      // hit points falls at the first shot and does not get here.
      if (shots == c.shotsToDestroy - 1) {
        EXPECT_EQ(b.ObjectTable[2].Hits, c.hits % 2);
      }
    }
    EXPECT_EQ(shots, c.shotsToDestroy) << "kind " << int{c.kind};
    EXPECT_EQ(b.BattleState.BattlePoints, 1);
    b.ObjectTable = {};
  }
}

struct TargetCase {
  const char* what;
  std::uint16_t depthA, depthB;  // slots 3 and 5
  int expected;
};

// Depth decides before slot number: 2500 in slot 5 beats 4000 in slot 3. Only equal depths fall
// back on the lower slot.
TEST_F(WeaponsTest, CrosshairTakesTheNearestThenTheLowerSlot) {
  const TargetCase cases[] = {
      {"nearer higher slot", 4000, 2500, 5},
      {"nearer lower slot", 2500, 4000, 3},
      {"equal depth", 3000, 3000, 3},
  };
  for (const TargetCase& c : cases) {
    InView(b.ObjectTable, 3, 6, 0, 0, c.depthA);
    InView(b.ObjectTable, 5, 0, 0, 0, c.depthB);
    EXPECT_EQ(CrosshairTarget(b.ObjectTable), c.expected) << c.what;
  }
}

TEST_F(WeaponsTest, CrosshairHalfWidthFollowsTheKind) {
  // Kind 6 at depth 2560: half-width 50*256/2560 + 2 = 7, so |x| * 256 / 2560
  // must stay below 7: x up to 69 is under the crosshair, 70 is not.
  InView(b.ObjectTable, 4, 6, 69, -69, 2560);
  // The division drops the fraction: 69 * 256 / 2560 is 6 and passes, while 70 gives exactly 7 and
  // fails.
  EXPECT_EQ(CrosshairTarget(b.ObjectTable), 4);
  b.ObjectTable[4].ViewX = 70;
  EXPECT_EQ(CrosshairTarget(b.ObjectTable), kNoSlot);
  // Out of view or inactive objects never count.
  InView(b.ObjectTable, 4, 6, 0, 0, 2560).Flags = static_cast<std::uint8_t>(kActive | (6 << 1));
  EXPECT_EQ(CrosshairTarget(b.ObjectTable), kNoSlot);
}

TEST_F(WeaponsTest, DottedBeamsOnAMissSolidOnAHit) {
  b.WeaponState.LaserRequest = 1;
  LaserStep(pc, com, b);
  // Binary 01010101 lights every second pixel. The miss costs the same 3 points, 71 to 68, and
  // nothing is regained because only the laser step runs here.
  EXPECT_EQ(b.Drawing.FillPattern, 0x55);
  EXPECT_EQ(b.BattleState.LaserEnergy, 68);
  InView(b.ObjectTable, 2, 7, 0, 0, 3000);
  b.WeaponState.LaserRequest = 1;
  LaserStep(pc, com, b);
  EXPECT_EQ(b.Drawing.FillPattern, 0xFF);
}

TEST_F(WeaponsTest, BeamsRunFromTheFourStartsToOneJitteredAimPoint) {
  // The beams use whatever pattern is set. A solid one is needed here, since gaps would upset the
  // pixel count below.
  b.Drawing.FillPattern = 0xFF;
  LaserBeams(b.Drawing, b.RandState);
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

// Taking 2 from 1 wraps to 255 in the byte, but the ship lives on. Its own machine decides when it
// is lost and reports that with the out event.
TEST_F(WeaponsTest, RemoteOwnedShipIsNeverDestroyedHere) {
  WorldObject& ship = InView(b.ObjectTable, 0, 7, 0, 0, 3000, 1);
  ship.State = kRemoteOwned;
  b.WeaponState.LaserRequest = 1;
  LaserStep(pc, com, b);
  EXPECT_TRUE(ship.IsActive());
  EXPECT_EQ(ship.Hits, 255);
}

TEST_F(WeaponsTest, LaserDestroyingTheSharedObjectTellsTheOtherSide) {
  WorldObject& shared = InView(b.ObjectTable, 1, 0, 0, 0, 3000, 1);
  shared.Behaviour = kDrifterBehaviour;
  shared.Points = 5;
  b.WeaponState.LaserRequest = 1;
  LaserStep(pc, com, b);
  // Debris may already have taken the freed slot, so an active object there is accepted as long as
  // it is not the drifter.
  EXPECT_FALSE(shared.IsActive() && shared.Behaviour == kDrifterBehaviour);
  EXPECT_EQ(b.BattleState.BattlePoints, 5);
  EXPECT_EQ(Sent(), std::vector<std::uint8_t>{kLinkSharedLost});
}

TEST_F(MissileTest, LaunchNeedsANewPressOfCtrl) {
  NextRandom(500);  // just not a jam
  FireKeys(pc, b);
  EXPECT_EQ(Queued(), "Missile launched.\r");
  EXPECT_EQ(b.BattleState.MissilesLeft, 2);
  // The launch uses up the key press, so holding Ctrl down fires nothing more until the keyboard
  // reports a new one.
  EXPECT_EQ(b.KeyState.KeyCtrl, 0);
  const WorldObject& missile = b.ObjectTable[0];
  EXPECT_TRUE(missile.IsActive());
  EXPECT_EQ(missile.Kind(), 5);
  EXPECT_EQ(missile.Behaviour, kHomingMissile);
  EXPECT_EQ(missile.Target, 2);
  EXPECT_EQ(b.BattleState.ControlByte, 0);  // not at the opponent's slot
  FireKeys(pc, b);
  EXPECT_EQ(b.BattleState.MissilesLeft, 2);
  b.KeyState.KeyCtrl = 1;  // the keyboard's next press code
  NextRandom(40000);
  FireKeys(pc, b);
  EXPECT_EQ(b.BattleState.MissilesLeft, 1);
}

TEST_F(MissileTest, NoTargetOrNoMissilesDoesNothing) {
  target->Flags = 0;
  FireKeys(pc, b);
  EXPECT_EQ(b.BattleState.MissilesLeft, 3);
  // Without a target the press is not used up, so the missile can still go once something comes
  // under the crosshair.
  EXPECT_EQ(b.KeyState.KeyCtrl, 1);
  InView(b.ObjectTable, 2, 7, 0, 0, 3000);
  b.BattleState.MissilesLeft = 0;
  FireKeys(pc, b);
  EXPECT_EQ(Queued(), "");
  EXPECT_EQ(b.WeaponState.MissileTarget, kNoSlot);
}

TEST_F(MissileTest, AtTheOpponentSetsTheEvent) {
  // The target moves from slot 2 to the opponent's slot and must be copied before its old slot is
  // wiped. With slot 0 occupied, the missile takes slot 1.
  b.ObjectTable[0] = *target;
  b.ObjectTable[2] = {};
  NextRandom(1000);
  FireKeys(pc, b);
  EXPECT_EQ(b.BattleState.ControlByte, 0x50);  // the event form, missile
  EXPECT_EQ(b.ObjectTable[1].Target, 0);
}

TEST_F(MissileTest, StartsBelowThePilotAimedAtTheTarget) {
  target->PosX = 0;
  target->PosY = 0;
  target->PosZ = 4000;
  LaunchMissile(pc, b, 2);
  const WorldObject& missile = b.ObjectTable[0];
  // From (0, 100, 0), aimed along the target's direction from the pilot,
  // three moves of speed 50.
  EXPECT_EQ(missile.PosX, 0);
  EXPECT_EQ(missile.PosY, 100);
  EXPECT_EQ(missile.PosZ, 150);
  EXPECT_EQ(missile.Speed, 50);
  EXPECT_EQ(missile.Hits, 4);

  // Rolled a quarter turn, "below" lies along x.
  b.ObjectTable[0] = {};
  b.BattleState.PlayerRoll = 512;
  LaunchMissile(pc, b, 2);
  EXPECT_EQ(b.ObjectTable[0].PosY, 3 * b.ObjectTable[0].VelY);
  EXPECT_EQ(b.ObjectTable[0].PosX, 100 + 3 * b.ObjectTable[0].VelX);
}

TEST_F(MissileTest, EnemyMissileStartsAtTheShooter) {
  WorldObject& shooter = *target;
  shooter.PosX = 5000;
  shooter.VelX = -20;
  shooter.Points = 1;
  LaunchEnemyMissile(pc, b, 2);
  const WorldObject& missile = b.ObjectTable[0];
  EXPECT_EQ(missile.Behaviour, kHomingMissile);
  EXPECT_EQ(missile.Target, kNoTarget);
  // The missile begins with the shooter's velocity and makes three moves: 5000 + 3 * -20. It is
  // worth no points, although the shooter is worth 1.
  EXPECT_EQ(missile.PosX, 5000 - 60);
  EXPECT_EQ(missile.Points, 0);
}

// The search starts at slot 2 and takes the first object off the radar, here 6 rather than 8. It
// is handed back still active, so the caller has to overwrite it.
TEST_F(WeaponsTest, MakeRoomTakesTheFirstSlotOffTheRadar) {
  for (int slot = 0; slot < kWorldSlotLimit; ++slot) InView(b.ObjectTable, slot, 3, 0, 0, 2000);
  b.ObjectTable[0].State = 0;  // slots 0 and 1 are never taken
  b.ObjectTable[1].State = 0;
  b.ObjectTable[6].State = 0;
  b.ObjectTable[8].State = 0;
  EXPECT_EQ(MakeRoom(pc, b), 6);
  EXPECT_TRUE(b.ObjectTable[6].IsActive());  // returned as it is
}

// The slot is 3 plus the low four bits of the random number's high byte, so it lies between 3 and
// 18. For 0xA512 the high byte 0xA5 ends in 5, giving slot 8; the low byte has no influence.
TEST_F(WeaponsTest, MakeRoomWithAllOnTheRadarTakesARandomSlot) {
  struct Case {
    std::uint16_t random;
    int slot;
  };
  for (const Case c : {Case{0x00FF, 3}, Case{0x0F00, 18}, Case{0xA512, 8}}) {
    for (int slot = 0; slot < kTableSize; ++slot) InView(b.ObjectTable, slot, 3, 0, 0, 2000);
    NextRandom(c.random);
    EXPECT_EQ(MakeRoom(pc, b), c.slot);
    EXPECT_FALSE(b.ObjectTable[static_cast<std::size_t>(c.slot)].IsActive());
    EXPECT_FALSE(b.ObjectTable[static_cast<std::size_t>(c.slot)].State & kOnRadar);
  }
  // A launch then lands there.
  for (int slot = 0; slot < kTableSize; ++slot) InView(b.ObjectTable, slot, 3, 0, 0, 2000);
  NextRandom(0x0F00);
  LaunchEnemyMissile(pc, b, 4);
  EXPECT_EQ(b.ObjectTable[18].Behaviour, kHomingMissile);
}

}  // namespace
}  // namespace kestrane::test
