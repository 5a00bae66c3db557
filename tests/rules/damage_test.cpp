/*
 * Checks how laser hits, missile strikes and collisions change the shields, the pilot's life, the
 * score and the link messages. A test places objects in fixed table slots, runs one rule function
 * on the shared battle state and reads back the state, the lit pixels or the sent bytes. Since
 * that state carries over between steps, the tests reset the object table, the shields or
 * PlayerDead by hand wherever an earlier result would disturb the next one.
 */
#include "rules/damage.h"

#include "rules/motion.h"
#include "rules/protocol.h"
#include "state/battle_state.h"
#include "support/combat_fixture.h"

namespace kestrane::test {
namespace {

class DamageTest : public CombatTest {
 protected:
  // A laser hit from the ship in slot 2, which the scene pass saw in view.
  WorldObject& Fire(bool inView = true) {
    WorldObject& ship = InView(b.ObjectTable, 2, 7, 0, 0, 2000);
    // Overwriting Flags drops the in-view bit but keeps the object active, so the shot still has a
    // living source.
    if (!inView) ship.Flags = kActive;
    b.IncomingLaserState = {1, 2};
    return ship;
  }
};

struct ShieldCase {
  bool duel;
  std::uint16_t before, after;
  bool dead;
};

TEST_F(DamageTest, OpponentLaserCostsOnePointInSingleTwoInADuel) {
  const ShieldCase cases[] = {
      {false, 71, 70, false}, {false, 1, 0, true}, {false, 0, 0, true}, {true, 71, 69, false},
      {true, 3, 1, false},    {true, 2, 0, true},  {true, 1, 0, true},
  };
  for (const ShieldCase& c : cases) {
    b.BattleState.ModeCopy = c.duel ? kModeDuel : 0;
    b.BattleState.Shields = c.before;
    // PlayerDead stays set once a row has killed the pilot, so it is cleared before the next row.
    // A row with shields 1 in a duel shows the floor: 1 - 2 gives 0 and death, not a wrapped
    // value.
    b.BattleState.PlayerDead = 0;
    Fire();
    EnemyLaserEffect(b);
    EXPECT_EQ(b.BattleState.Shields, c.after) << c.duel << " " << c.before;
    EXPECT_EQ(b.BattleState.PlayerDead != 0, c.dead) << c.duel << " " << c.before;
    EXPECT_FALSE(b.IncomingLaserState.IncomingLaser);
  }
}

TEST_F(DamageTest, NoShotNoEffect) {
  InView(b.ObjectTable, 2, 7, 0, 0, 2000);
  EnemyLaserEffect(b);
  EXPECT_EQ(b.BattleState.Shields, 71);
  EXPECT_EQ(LitPixels(), 0);
}

TEST_F(DamageTest, ShieldOfFiftyAndAMissile) {
  // The strike leaves exactly 0 and the pilot alive...
  b.BattleState.Shields = 50;
  // At distance 150 the missile is already inside its strike box of 200, so a single HomingMissile
  // call makes it hit. With kNoTarget it strikes the pilot, for 50 points: 50 - 50 = 0, and death
  // needs damage greater than the shields.
  WorldObject& missile = InView(b.ObjectTable, 3, 5, 0, 0, 150, 4);
  missile.Behaviour = kHomingMissile;
  missile.Target = kNoTarget;
  HomingMissile(pc, com, b, 3);
  EXPECT_EQ(b.BattleState.Shields, 0);
  EXPECT_FALSE(b.BattleState.PlayerDead);
  // ...and the next laser point destroys the ship.
  Fire();
  EnemyLaserEffect(b);
  EXPECT_TRUE(b.BattleState.PlayerDead);

  // So does any collision with an object of one hit point.
  b.BattleState.PlayerDead = 0;
  // The table is emptied so that the rock is the one object that can collide. Its 1 hit point
  // exceeds shields of 0, which is fatal.
  b.ObjectTable = {};
  WorldObject& rock = InView(b.ObjectTable, 4, 0, 50, 50, 50, 1);
  rock.Flags = kActive;
  Collisions(pc, com, b);
  EXPECT_EQ(b.BattleState.Shields, 0);
  EXPECT_TRUE(b.BattleState.PlayerDead);

  // 49 does not survive a missile.
  b.BattleState = {};
  b.BattleState.Shields = 49;
  InView(b.ObjectTable, 3, 5, 0, 0, 150, 4).Target = kNoTarget;
  HomingMissile(pc, com, b, 3);
  EXPECT_TRUE(b.BattleState.PlayerDead);
}

TEST_F(DamageTest, BeamFromAShipOutOfViewIsNotDrawn) {
  Fire(false);
  // A copy of the generator state shows whether a random number was consumed: a skipped beam must
  // leave the sequence as it was.
  const RandStateRecord before = b.RandState;
  EnemyLaserEffect(b);
  EXPECT_EQ(LitPixels(), 0);
  EXPECT_EQ(b.BattleState.Shields, 70);
  EXPECT_EQ(b.RandState.c, before.c);  // no border point was drawn
  // In view, but projecting outside the picture: no beam either.
  Fire().ViewX = 1500;
  EnemyLaserEffect(b);
  EXPECT_EQ(LitPixels(), 0);
  EXPECT_EQ(b.BattleState.Shields, 69);
}

enum class Edge { Top, Bottom, Left, Right };

struct BorderCase {
  std::uint16_t random;
  Edge edge;
};

TEST_F(DamageTest, BeamEndsOnTheBorderChosenByOneRandomNumber) {
  // The source projects to the centre (256, 64); each boundary value belongs
  // to the next edge.
  const BorderCase cases[] = {
      {300, Edge::Top},    {21499, Edge::Top},  {21500, Edge::Bottom}, {42999, Edge::Bottom},
      {43000, Edge::Left}, {53999, Edge::Left}, {54000, Edge::Right},  {65000, Edge::Right},
  };
  for (const BorderCase& c : cases) {
    // The picture is cleared for each row, otherwise the beam of an earlier case would still light
    // its edge.
    b.Drawing.ViewBuffer = {};
    Fire();
    NextRandom(c.random);
    EnemyLaserEffect(b);
    EXPECT_EQ(b.Drawing.FillPattern, 0xFF);
    auto row = [this](int y) {
      for (int x = 0; x < kViewWidth; ++x) {
        if (Lit(x, y)) return true;
      }
      return false;
    };
    auto column = [this](int x) {
      for (int y = 0; y < kViewHeight; ++y) {
        if (Lit(x, y)) return true;
      }
      return false;
    };
    // The probes lie one pixel inside the border. Comparing each with the expected edge also
    // requires the other three to stay dark.
    EXPECT_EQ(row(1), c.edge == Edge::Top) << c.random;
    EXPECT_EQ(row(126), c.edge == Edge::Bottom) << c.random;
    EXPECT_EQ(column(1), c.edge == Edge::Left) << c.random;
    EXPECT_EQ(column(510), c.edge == Edge::Right) << c.random;
  }
}

TEST_F(DamageTest, DestroyedOutOfViewGivesNothing) {
  for (const bool inView : {false, true}) {
    b.ObjectTable = {};
    b.BattleState.BattlePoints = 0;
    WorldObject& ship = InView(b.ObjectTable, 2, 6, 0, 0, 4000, 40);
    ship.Points = 1;
    ship.Fragments = 6;
    // The kind sits above the active bit, hence the shift by one. Leaving out kInView is the
    // difference under test.
    if (!inView) ship.Flags = static_cast<std::uint8_t>(kActive | (6 << 1));
    // A missile of the pilot's, about to strike it.
    WorldObject& missile = InView(b.ObjectTable, 3, 5, 0, 0, 3900, 4);
    missile.Behaviour = kHomingMissile;
    // The missile is kept out of view too. Objects destroyed out of view leave no debris, so the
    // six pieces counted below are the ship's own.
    missile.Flags = static_cast<std::uint8_t>(kActive | (5 << 1));
    missile.Target = 2;
    HomingMissile(pc, com, b, 3);
    int debris = 0;
    for (const WorldObject& o : b.ObjectTable) debris += o.IsActive() && o.Behaviour == kDebris;
    EXPECT_EQ(b.BattleState.BattlePoints, inView ? 1 : 0);
    EXPECT_EQ(debris, inView ? 6 : 0);
    // In view, slot 2 may be active again, because the first fragment takes over the slot of the
    // destroyed ship. Its emptiness can therefore be checked just for the other case.
    EXPECT_TRUE(inView || !b.ObjectTable[2].IsActive());
  }
}

TEST_F(DamageTest, SharedObjectReportedOnEveryWayItIsDestroyed) {
  auto shared = [this]() -> WorldObject& {
    b.ObjectTable = {};
    WorldObject& o = InView(b.ObjectTable, 1, 0, 0, 0, 1000, 12);
    o.Behaviour = kDrifterBehaviour;
    return o;
  };
  // The pilot's missile.
  shared();
  WorldObject& missile = InView(b.ObjectTable, 3, 5, 0, 0, 1100, 4);
  missile.Behaviour = kHomingMissile;
  missile.Target = 1;
  HomingMissile(pc, com, b, 3);
  EXPECT_FALSE(b.ObjectTable[1].IsActive());
  // Rammed.
  shared().PosZ = 20;
  Collisions(pc, com, b);
  EXPECT_EQ(b.BattleState.Shields, 71 - 12);
  // Not the shared object any more once it is not a drifter.
  shared().Behaviour = kDebris;
  // The object is reached through the table here, since another shared() call would rebuild it as
  // a drifter.
  b.ObjectTable[1].PosZ = 20;
  Collisions(pc, com, b);
  // Two messages for three destructions: the missile and the ramming each report the loss, the
  // debris adds nothing.
  EXPECT_EQ(Sent(), (std::vector<std::uint8_t>{kLinkSharedLost, kLinkSharedLost}));
}

}  // namespace
}  // namespace kestrane::test
