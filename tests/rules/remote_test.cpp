/*
 * Feeds control bytes, as the opponent's machine would send them, to the ship that stands for the
 * opponent in slot 0. Each test stores a byte, runs one step of that ship and looks at its angles,
 * speed, weapons or end. Turn rates live in the battle state, not in the object, so they carry
 * over between frames and must be reset separately. A received laser event only leaves a flag
 * behind, and the shields drop when the laser effect runs.
 */
#include "rules/remote.h"

#include <gtest/gtest.h>

#include <vector>

#include "state/battle_state.h"
#include "state/world.h"
#include "support/combat_fixture.h"

namespace kestrane::test {
namespace {

class RemoteTest : public CombatTest {
 protected:
  RemoteTest() {
    b.BattleState.ModeCopy = kModeDuel | kModeEnemyKeyDamp;
    WorldObject& ship = b.ObjectTable[0];
    CopyTemplate(ship, kTemplates[kShipTemplateA]);
    ship.Behaviour = kRemoteShip;
    ship.State = kRemoteOwned;
    ship.Speed = 20;
  }
  WorldObject& Ship() { return b.ObjectTable[0]; }
  void Frame(std::uint8_t control) {
    b.BattleState.OpponentControl = control;
    RemoteShip(pc, b, 0);
  }
};

// Yaw 0x400 is half of the 2048-unit circle, so a speed of 20 takes the ship from z = 0 to -20 and
// leaves x alone.
TEST_F(RemoteTest, FirstFrameFliesStraightAtTwenty) {
  Ship().PosX = 4000;
  Ship().Yaw = 0x400;  // heading -z
  Frame(0);
  EXPECT_EQ(Ship().PosX, 4000);
  EXPECT_EQ(Ship().PosY, 0);
  EXPECT_EQ(Ship().PosZ, -20);
  EXPECT_EQ(Ship().Pitch, 0);
  EXPECT_EQ(Ship().Roll, 0);
  EXPECT_TRUE(Ship().IsActive());
}

// From all angles 0, one frame of each arrow: Up dives for the sender, which
// on this side is the pitch turn that the local pilot's Down key makes.
TEST_F(RemoteTest, SteeringBytesTurnTheShip) {
  // One frame of a key turns the ship by 2. Pitch wraps in the 2048-unit circle, so -2 reads 2046,
  // while roll keeps its full 16 bits and reads 65534. Up and Down together (0x8C) cancel out.
  struct Case {
    std::uint8_t control;
    std::uint16_t pitch, roll;
  } cases[] = {{0x88, 2046, 0}, {0x84, 2, 0}, {0x90, 0, 65534}, {0xA0, 0, 2}, {0x8C, 0, 0}};
  for (const Case& c : cases) {
    Ship().Pitch = Ship().Yaw = Ship().Roll = 0;
    // A rate left from the previous case would add to this one's turn, even with the angles back
    // at 0.
    b.BattleState.RemotePitchRate = b.BattleState.RemoteRollRate = 0;
    Frame(c.control);
    EXPECT_EQ(Ship().Pitch, c.pitch) << std::hex << int{c.control};
    EXPECT_EQ(Ship().Roll, c.roll) << std::hex << int{c.control};
    EXPECT_EQ(Ship().Yaw, 0) << std::hex << int{c.control};
  }
}

// Five frames of Up, then three of no key (0x80) and three of an event
// (0xE4) that suppresses the arrows.
TEST_F(RemoteTest, RatesDampWithTheOpponentsKeyDampOnly) {
  for (bool damp : {true, false}) {
    b.BattleState.ModeCopy = static_cast<std::uint8_t>(kModeDuel | (damp ? kModeEnemyKeyDamp : 0));
    b.BattleState.RemotePitchRate = 0;
    std::vector<int> rates;
    for (int control : {0x88, 0x88, 0x88, 0x88, 0x88, 0x80, 0x80, 0xE4, 0xE4}) {
      Frame(static_cast<std::uint8_t>(control));
      rates.push_back(b.BattleState.RemotePitchRate);
    }
    // Damping takes 2 per frame and stops at 0: 5, 3, 1, 0. Without it the rate holds at 5. In
    // 0xE4 the bit 0x04 means faster, so it must not be read as Down and change the rate.
    const std::vector<int> expected = damp ? std::vector<int>{1, 2, 3, 4, 5, 3, 1, 0, 0}
                                           : std::vector<int>{1, 2, 3, 4, 5, 5, 5, 5, 5};
    EXPECT_EQ(rates, expected) << "damp " << damp;
  }
}

// A step is 2, held between 0 and 35. With both bits set (0xCC) faster comes first: 34 is capped
// at 35, then slower gives 33. The other order would end at 34.
TEST_F(RemoteTest, SpeedEventsFollowTheSendersRule) {
  struct Case {
    int from;
    std::uint8_t control;
    int to;
  } cases[] = {{34, 0xC4, 35}, {35, 0xC4, 35}, {34, 0xCC, 33}, {1, 0xC8, 0}, {20, 0xC8, 18}};
  for (const Case& c : cases) {
    Ship().Speed = static_cast<std::int8_t>(c.from);
    Frame(c.control);
    EXPECT_EQ(Ship().Speed, c.to) << c.from << " " << std::hex << int{c.control};
  }
}

// 0xE4 holds the laser and faster events together, and both take effect: 20 becomes 22 and the
// shot is flagged with source slot 0.
TEST_F(RemoteTest, LaserHitCostsTwoShieldPointsNextFrame) {
  Frame(0xE4);
  EXPECT_EQ(Ship().Speed, 22);
  EXPECT_EQ(b.IncomingLaserState.IncomingLaser, 1);
  EXPECT_EQ(b.IncomingLaserState.IncomingLaserSource, 0);
  EnemyLaserEffect(b);
  EXPECT_EQ(b.BattleState.Shields, kShieldsFull - 2);
}

TEST_F(RemoteTest, MissileEventLaunchesAtThePilot) {
  Ship().PosX = 4000;
  Frame(0xD0);
  EXPECT_EQ(Queued(), "Incoming missile!\r");
  int missiles = 0;
  for (const WorldObject& o : b.ObjectTable) {
    if (o.IsActive() && o.Behaviour == kHomingMissile) {
      ++missiles;
      // No target slot means that the missile homes on the local pilot, who has no entry in the
      // table.
      EXPECT_EQ(o.Target, kNoTarget);
    }
  }
  EXPECT_EQ(missiles, 1);
  EXPECT_TRUE(Ship().IsActive());
}

// The battle is won whether or not the ship is in view, but only a visible ship breaks into six
// debris objects and earns the point. Out of view it is simply removed.
TEST_F(RemoteTest, OutEventWinsAndDestroysTheShip) {
  for (bool inView : {true, false}) {
    b.ObjectTable = {};
    CopyTemplate(Ship(), kTemplates[kShipTemplateA]);
    Ship().Behaviour = kRemoteShip;
    Ship().State = kRemoteOwned;
    Ship().PosX = 4000;
    if (inView) Ship().Flags |= kInView;
    // The own-damping bit is set so that the test can show it survives when the duel bit is
    // cleared.
    b.BattleState.ModeCopy = kModeDuel | kModeOwnKeyDamp;
    b.BattleState.BattlePoints = 0;
    b.BattleState.FinishCountdown = 0;
    ResetMessages(b.MessageLine);
    Frame(0xC2);
    EXPECT_EQ(Queued(), "You won this battle!\r");
    EXPECT_EQ(b.BattleState.FinishCountdown, 40);
    EXPECT_EQ(b.BattleState.ModeCopy, kModeOwnKeyDamp);  // only the Duel bit goes
    int debris = 0;
    for (const WorldObject& o : b.ObjectTable) debris += o.IsActive() && o.Behaviour == kDebris;
    EXPECT_EQ(debris, inView ? 6 : 0) << "in view " << inView;
    EXPECT_EQ(b.BattleState.BattlePoints, inView ? 1 : 0) << "in view " << inView;
    if (!inView) {
      EXPECT_FALSE(Ship().IsActive());
    }
  }
}

}  // namespace
}  // namespace kestrane::test
