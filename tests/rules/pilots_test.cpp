/*
 * Runs the computer pilot one frame at a time on a hand-built ship in slot 2 and reads the result
 * from the object table. Distances count from the origin, where the pilot is. The next random
 * number is fixed just before the call that uses it, so a dice limit can be met exactly. The laser
 * tests call the shot routine directly with a chosen aim error, while the missile tests repeat
 * frames until the launch chance has had time to come up.
 */
#include "rules/pilots.h"

#include <string>

#include "rules/motion.h"
#include "support/combat_fixture.h"

namespace kestrane::test {
namespace {

class PilotTest : public CombatTest {
 protected:
  // A kind-7 computer ship at (x, y, z) in `state`.
  WorldObject& Ship(std::int32_t x, std::int32_t y, std::int32_t z, std::uint8_t state,
                    std::uint8_t hits = 70) {
    // Wiping the slot keeps an earlier case's values, such as a running weave timer, out of the
    // next one. The fields are set after the template so that the copy cannot replace them.
    WorldObject& s = b.ObjectTable[2];
    s = {};
    CopyTemplate(s, kTemplates[kShipTemplateA]);
    s.Behaviour = kComputerPilot;
    s.PosX = x;
    s.PosY = y;
    s.PosZ = z;
    s.PilotState = state;
    s.Hits = hits;
    return s;
  }
};

struct TransitionCase {
  const char* what;
  std::int32_t x, y, z;
  std::uint8_t state, hits;
  std::uint16_t random;  // the next random number
  std::uint8_t next;
};

// Close means under 1000 on all three axes, and a random number below 40000 then breaks off the
// attack. The case at x = 1000 uses 0, which would pass that dice, so only the distance keeps it
// attacking. Fewer than 10 hit points lead to evasion, and 3072 on a single axis ends it.
TEST_F(PilotTest, StateTransitions) {
  const TransitionCase cases[] = {
      {"close, dice below 40000", 999, -999, 500, kPilotAttack, 70, 39999, kPilotEvade},
      {"close, dice at 40000", 999, -999, 500, kPilotAttack, 70, 40000, kPilotAttack},
      {"1000 on one axis is not close", 1000, 0, 0, kPilotAttack, 70, 0, kPilotAttack},
      {"badly damaged", 5000, 0, 0, kPilotAttack, 9, 0, kPilotEvade},
      {"decide, healthy", 5000, 0, 0, kPilotDecide, 10, 0, kPilotAttack},
      {"decide, damaged", 5000, 0, 0, kPilotDecide, 9, 0, kPilotEvade},
      {"evade, inside the box", 3071, -3071, 3071, kPilotEvade, 70, 0, kPilotEvade},
      {"evade, out on one axis", 0, -3072, 0, kPilotEvade, 70, 0, kPilotDecide},
  };
  for (const TransitionCase& c : cases) {
    Ship(c.x, c.y, c.z, c.state, c.hits);
    NextRandom(c.random);
    ComputerPilot(pc, b, 2);
    EXPECT_EQ(b.ObjectTable[2].PilotState, c.next) << c.what;
  }
}

TEST_F(PilotTest, AttackTurnsTowardThePilotAndSpins) {
  WorldObject& s = Ship(0, 0, 5000, kPilotAttack);
  ComputerPilot(pc, b, 2);
  // Aimed along -z (pitch 1024): the pitch moves by the turn rate.
  EXPECT_EQ(s.Pitch, 25);
  EXPECT_EQ(s.Yaw, 0);
  EXPECT_EQ(s.Roll, 25);
  EXPECT_EQ(s.PosX, s.VelX);
}

TEST_F(PilotTest, EvasionWeavesAndReversesEveryTenFrames) {
  WorldObject& s = Ship(0, 0, 2000, kPilotEvade);
  NextRandom(0x0003);  // low byte 3: rotated 0x81, bit out 1 -> -(256 + 129)
  ComputerPilot(pc, b, 2);
  EXPECT_EQ(static_cast<std::int16_t>(s.ZigPitch), -385);
  const std::int16_t yaw = static_cast<std::int16_t>(s.ZigYaw);
  EXPECT_GE(yaw < 0 ? -yaw : yaw, 256);
  EXPECT_LE(yaw < 0 ? -yaw : yaw, 511);
  // The first frame loads 10 and counts it down at once. Eight more frames reach 1, and the next
  // one reverses both weave angles and reloads a full 10.
  EXPECT_EQ(s.ZigTimer, 9);
  for (int frame = 0; frame < 8; ++frame) ComputerPilot(pc, b, 2);
  EXPECT_EQ(s.ZigTimer, 1);
  EXPECT_EQ(static_cast<std::int16_t>(s.ZigPitch), -385);
  // Keeps the ship inside the 3072 box, whose edge would end the evasion.
  s.PosZ = 2000;
  ComputerPilot(pc, b, 2);
  EXPECT_EQ(s.ZigTimer, 10);
  EXPECT_EQ(static_cast<std::int16_t>(s.ZigPitch), 385);
  EXPECT_EQ(static_cast<std::int16_t>(s.ZigYaw), -yaw);
}

// At 500 units a ship would be close enough to roll for evasion, but kind 3 keeps its state and
// just moves by its velocity, 500 + 5.
TEST_F(PilotTest, RockKindOnlyDrifts) {
  WorldObject& s = Ship(0, 0, 500, kPilotAttack);
  s.SetKind(3);
  s.VelZ = 5;
  ComputerPilot(pc, b, 2);
  EXPECT_EQ(s.Roll, 20);
  EXPECT_EQ(s.PosZ, 505);
  EXPECT_EQ(s.PilotState, kPilotAttack);
}

struct AggressionCase {
  std::uint8_t before;
  bool onRadar;
  std::uint16_t random;
  std::uint8_t after;
  bool fired;
};

// The low byte of the random number must be below the aggression: 0x0100 counts as 0 and fires, 30
// against 30 does not. A shot costs 5 unless that would go below 20, so 25 becomes 20 but 22 stays
// 22.
TEST_F(PilotTest, LaserDiceAndTheAggressionFloor) {
  const AggressionCase cases[] = {
      {30, true, 29, 25, true}, {25, true, 24, 20, true},  {22, true, 0x0100, 22, true},
      {20, true, 19, 20, true}, {30, true, 30, 30, false}, {150, false, 0, 150, false},
  };
  for (const AggressionCase& c : cases) {
    WorldObject& s = Ship(0, 0, 3000, kPilotAttack);
    s.Aggression = c.before;
    s.State = c.onRadar ? kOnRadar : 0;
    b.IncomingLaserState = {};
    NextRandom(c.random);
    PilotLaser(b, 2, 0, 199);
    EXPECT_EQ(s.Aggression, c.after) << int{c.before} << " " << c.random;
    EXPECT_EQ(b.IncomingLaserState.IncomingLaser != 0, c.fired) << int{c.before};
    if (c.fired) {
      EXPECT_EQ(b.IncomingLaserState.IncomingLaserSource, 2);
    }
  }
}

TEST_F(PilotTest, BadlyAimedShotIsLostButCostsAggression) {
  WorldObject& s = Ship(0, 0, 3000, kPilotAttack);
  s.Aggression = 100;
  s.State = kOnRadar;
  // An error of 200 on either axis misses, where 199 above still hit. Both shots pass the dice and
  // pay 5 each: 100, 95, 90.
  for (const auto& [pitch, yaw] : {std::pair{200, 0}, std::pair{0, 200}}) {
    NextRandom(0);
    PilotLaser(b, 2, static_cast<std::uint16_t>(pitch), static_cast<std::uint16_t>(yaw));
    EXPECT_FALSE(b.IncomingLaserState.IncomingLaser);
  }
  EXPECT_EQ(s.Aggression, 90);
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(PilotTest, MissilesOnlyFromProvokedAndDamagedShips) {
  struct Case {
    const char* what;
    bool provoked;
    std::uint8_t hits;
    bool launches;
  };
  const Case cases[] = {
      {"never provoked", false, 5, false},
      {"provoked but healthy", true, 10, false},
      {"provoked and damaged", true, 9, true},
  };
  for (const Case& c : cases) {
    ResetMessages(b.MessageLine);
    b.ObjectTable = {};
    WorldObject& s = Ship(0, 0, 5000, kPilotDecide, c.hits);
    s.State = c.provoked ? kHitByPlayer : 0;
    for (int frame = 0; frame < 2000; ++frame) {
      // Restoring the position and clearing launched missiles keeps distance and a full table from
      // affecting later frames.
      s.PosX = 0;
      s.PosY = 0;
      s.PosZ = 5000;
      ComputerPilot(pc, b, 2);
      for (int slot = 3; slot < kTableSize; ++slot) {
        b.ObjectTable[static_cast<std::size_t>(slot)].Flags = 0;
      }
      b.ObjectTable[0].Flags = 0;
    }
    EXPECT_EQ(s.Missiles, c.launches ? 0 : 2) << c.what;
    EXPECT_EQ(Count(Queued(), "Incoming missile!\r"), c.launches ? 2 : 0) << c.what;
  }
}

TEST_F(PilotTest, ProvokedDamagedKindSixFiresAllEight) {
  WorldObject& s = Ship(0, 0, 5000, kPilotDecide, 5);
  // This template replaces the one Ship() copied, so the fields set there are written again.
  CopyTemplate(s, kTemplates[kShipTemplateB]);
  s.Behaviour = kComputerPilot;
  s.PilotState = kPilotDecide;
  s.Hits = 5;
  s.State = kHitByPlayer;
  int launches = 0;
  for (int frame = 0; frame < 20000 && s.Missiles != 0; ++frame) {
    s.PosX = 0;
    s.PosY = 0;
    s.PosZ = 5000;
    const std::uint8_t before = s.Missiles;
    ComputerPilot(pc, b, 2);
    if (s.Missiles != before) {
      ++launches;
      EXPECT_EQ(before - s.Missiles, 1);
      // Only slot 2 is occupied, so the missile lands in slot 0. Freeing it afterwards keeps that
      // true for the next launch.
      EXPECT_EQ(b.ObjectTable[0].Behaviour, kHomingMissile);
      EXPECT_EQ(b.ObjectTable[0].Target, kNoTarget);
      b.ObjectTable[0].Flags = 0;
    }
  }
  EXPECT_EQ(launches, 8);
  EXPECT_EQ(Count(Queued(), "Incoming missile!\r"), 8);
}

}  // namespace
}  // namespace kestrane::test
