// What the pilot's weapons keep from one battle to the next.
#include "rules/weapons.h"

#include "battle/battle.h"
#include "state/battle_state.h"
#include "state/keys.h"
#include "support/combat_fixture.h"

namespace kestrane::test {
namespace {

using WeaponsTest = CombatTest;

TEST_F(MissileTest, JamAtRandom499LastsForTheWholeRun) {
  NextRandom(499);
  FireKeys(pc);
  EXPECT_EQ(Queued(), "Missile jammed!\r");
  EXPECT_TRUE(WeaponState.MissileJammed);
  EXPECT_EQ(BattleState.MissilesLeft, 3);
  EXPECT_FALSE(ObjectTable[0].IsActive());
  EXPECT_EQ(KeyState.KeyCtrl, 1);
  // Later presses, and a whole new battle, change nothing.
  FireKeys(pc);
  EXPECT_EQ(Queued(), "Missile jammed!\r");
  static constexpr std::uint8_t kName[] = {1, 'X'};
  BattleEntry(pc, com, kName, kModeNoLinkStart);
  BattleFinish(pc);
  EXPECT_TRUE(WeaponState.MissileJammed);
  InView(2, 7, 0, 0, 3000);
  NextRandom(40000);
  KeyState.KeyCtrl = 1;
  FireKeys(pc);
  EXPECT_EQ(BattleState.MissilesLeft, 3);
  EXPECT_EQ(Queued(), "");
  EXPECT_EQ(WeaponState.MissileTarget, 2);
}

TEST_F(WeaponsTest, PendingShotFiresInTheNextBattle) {
  KeyState.KeyAlt = 1;
  FireKeys(pc);
  static constexpr std::uint8_t kName[] = {1, 'X'};
  BattleEntry(pc, com, kName, kModeNoLinkStart);
  BattleFinish(pc);
  EXPECT_TRUE(WeaponState.LaserRequest);
  LaserStep(pc, com);
  EXPECT_FALSE(WeaponState.LaserRequest);
  EXPECT_EQ(BattleState.LaserEnergy, 68);
}

}  // namespace
}  // namespace kestrane::test
