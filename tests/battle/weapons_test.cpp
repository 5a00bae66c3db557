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
  FireKeys(pc, b);
  EXPECT_EQ(Queued(), "Missile jammed!\r");
  EXPECT_TRUE(b.WeaponState.MissileJammed);
  // A jam uses up no missile: the count stays at 3 and object 0 stays inactive.
  EXPECT_EQ(b.BattleState.MissilesLeft, 3);
  EXPECT_FALSE(b.ObjectTable[0].IsActive());
  // The key is still down after the jam, so the next FireKeys call sees a press without the test
  // setting it again.
  EXPECT_EQ(b.KeyState.KeyCtrl, 1);
  // Later presses, and a whole new battle, change nothing.
  FireKeys(pc, b);
  EXPECT_EQ(Queued(), "Missile jammed!\r");
  static constexpr std::uint8_t kName[] = {1, 'X'};
  BattleEntry(pc, com, b, kName, kModeNoLinkStart);
  BattleFinish(pc, b);
  EXPECT_TRUE(b.WeaponState.MissileJammed);
  InView(b.ObjectTable, 2, 7, 0, 0, 3000);
  // A draw other than 499, so only the kept flag can hold this missile back.
  NextRandom(40000);
  b.KeyState.KeyCtrl = 1;
  FireKeys(pc, b);
  EXPECT_EQ(b.BattleState.MissilesLeft, 3);
  EXPECT_EQ(Queued(), "");
  // Targeting still works while jammed: object 2, put in view above, is picked though nothing is
  // launched.
  EXPECT_EQ(b.WeaponState.MissileTarget, 2);
}

TEST_F(WeaponsTest, PendingShotFiresInTheNextBattle) {
  b.KeyState.KeyAlt = 1;
  FireKeys(pc, b);
  static constexpr std::uint8_t kName[] = {1, 'X'};
  BattleEntry(pc, com, b, kName, kModeNoLinkStart);
  BattleFinish(pc, b);
  // FireKeys only records the request, and neither BattleEntry nor BattleFinish clears it;
  // LaserStep uses it up.
  EXPECT_TRUE(b.WeaponState.LaserRequest);
  LaserStep(pc, com, b);
  EXPECT_FALSE(b.WeaponState.LaserRequest);
  EXPECT_EQ(b.BattleState.LaserEnergy, 68);
}

}  // namespace
}  // namespace kestrane::test
