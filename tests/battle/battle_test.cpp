#include "state/battle_state.h"

#include <cstdlib>
#include <string>

#include "battle/battle.h"
#include "maths/trig.h"
#include "render/stars.h"
#include "rules/keyboard.h"
#include "rules/protocol.h"
#include "rules/spawning.h"
#include "state/keys.h"
#include "support/engine_fixture.h"

namespace kestrane::test {
namespace {

class BattleTest : public EngineTest {
 protected:
  BattleTest() { InstallKeyboard(pc, b); }
  ~BattleTest() override { RemoveKeyboard(pc, b); }
  static constexpr std::uint8_t kName[] = {3, 'B', 'o', 'b'};
};

TEST_F(BattleTest, SetUpPlacesTheOpponentAndTheSharedObject) {
  BattleEntry(pc, com, b, kName, 2 << kModeExtraShipsShift);  // Single, three enemies
  const BattleStateRecord& s = b.BattleState;
  EXPECT_EQ(s.ShipLimit, 3);
  EXPECT_EQ(s.MissilesLeft, 5);
  EXPECT_EQ(s.Shields, 71);
  EXPECT_EQ(s.PlayerSpeed, 20);
  EXPECT_EQ(s.NextFrameTick, static_cast<std::uint16_t>(pc.BiosTicks()));
  const WorldObject& ship = b.ObjectTable[0];
  EXPECT_EQ(ship.Kind(), 7);
  EXPECT_EQ(ship.PosX, 4000);
  EXPECT_EQ(ship.Yaw, 0x400);
  EXPECT_EQ(ship.Behaviour, kComputerPilot);
  EXPECT_EQ(ship.Speed, 30);
  EXPECT_EQ(ship.Aggression, 150);
  const WorldObject& shared = b.ObjectTable[1];
  EXPECT_EQ(shared.Flags, kActive);
  EXPECT_EQ(shared.PosX, 2000);
  EXPECT_EQ(shared.Unseen, 0);
  EXPECT_EQ(shared.Hits, 12);
  EXPECT_EQ(pc.GetVector(0).routine != nullptr, true);
  BattleFinish(pc, b);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.NameBuffer.data())), "Bob\r");
}

// What a battle keeps from the one before it; the rest its set-up clears.
TEST_F(BattleTest, SetUpKeepsOnlyWhatSurvivesFromTheBattleBefore) {
  BattleStateRecord& s = b.BattleState;
  s.ShieldRegenPattern = 0x0100;
  s.StarMotion = 0x0302;
  s.NameBuffer[0] = 'Z';
  s.BattlePoints = 9;
  s.FinishCountdown = 5;
  s.SharedObjectLost = 1;
  s.PlayerDead = 1;
  s.OpponentControl = 0x88;
  s.RollRate = 7;
  s.RemotePitchRate = -3;
  s.ViewDirection = kViewRear;
  s.PlayerRoll = 300;
  b.RandState = {1, 2, 3};
  b.WeaponState = {1, 1, 4};
  b.IncomingLaserState = {1, 3};
  b.ObjectTable[7].Flags = kActive;
  b.MessageLine.MsgWrite = 9;
  b.PanelMemory.Speed = 3;
  b.Drawing.ModelPoints[50] = {1, 2, 3};

  ResetBattle(b, 0, 777);
  EXPECT_EQ(s.ShieldRegenPattern, 0x0100);
  EXPECT_EQ(s.StarMotion, 0x0302);
  EXPECT_EQ(s.NameBuffer[0], 'Z');
  EXPECT_EQ(b.WeaponState.LaserRequest, 1);
  EXPECT_EQ(b.WeaponState.MissileJammed, 1);
  EXPECT_EQ(b.WeaponState.MissileTarget, 4);
  EXPECT_EQ(b.IncomingLaserState.IncomingLaser, 1);
  EXPECT_EQ(b.IncomingLaserState.IncomingLaserSource, 3);
  EXPECT_EQ(b.Drawing.ModelPoints[50].Z, 3);
  // The generator's two older words run on, the newest is the tick count;
  // the stars are scattered with it.
  RandStateRecord rand{1, 2, 777};
  StarField stars{};
  ScatterStars(stars, rand);
  EXPECT_EQ(b.RandState.a, rand.a);
  EXPECT_EQ(b.RandState.b, rand.b);
  EXPECT_EQ(b.RandState.c, rand.c);
  for (std::size_t i = 0; i < kStarCount; ++i) {
    EXPECT_EQ(b.Stars[i].x, stars[i].x) << i;
    EXPECT_EQ(b.Stars[i].y, stars[i].y) << i;
  }

  EXPECT_EQ(s.BattlePoints, 0);
  EXPECT_EQ(s.FinishCountdown, 0);
  EXPECT_EQ(s.SharedObjectLost, 0);
  EXPECT_EQ(s.PlayerDead, 0);
  EXPECT_EQ(s.OpponentControl, 0);
  EXPECT_EQ(s.RollRate, 0);
  EXPECT_EQ(s.RemotePitchRate, 0);
  EXPECT_EQ(s.ViewDirection, kViewFront);
  EXPECT_EQ(s.PlayerRoll, 0);
  EXPECT_EQ(s.NextFrameTick, 777);
  EXPECT_FALSE(b.ObjectTable[7].IsActive());
  EXPECT_EQ(b.MessageLine.MsgWrite, 0);
  EXPECT_EQ(b.PanelMemory.Speed, 128);
}

TEST_F(BattleTest, FirstSpawnOfARunStartsFarAway) {
  b.Registers.RotWorkA = {0, 0};  // as at program start
  b.Registers.RotWorkB = {0, 0};
  BattleEntry(pc, com, b, kName, kModeNoLinkStart);
  SpawnDrifter(b, b.ObjectTable[5]);
  const WorldObject& o = b.ObjectTable[5];
  EXPECT_GT(std::abs(o.PosX) + std::abs(o.PosY) + std::abs(o.PosZ), 11000);
  EXPECT_EQ(b.BattleState.PlayerVelocity, (std::array<std::int16_t, 3>{0, 0, 20}));
  BattleFinish(pc, b);
}

TEST_F(BattleTest, DuelSetUpHasNoShipsAndTwoMissiles) {
  BattleEntry(pc, com, b, kName, kModeDuel | kModeNoLinkStart);
  EXPECT_EQ(b.BattleState.ShipLimit, 0);
  EXPECT_EQ(b.BattleState.MissilesLeft, 2);
  EXPECT_EQ(b.ObjectTable[0].Behaviour, kRemoteShip);
  EXPECT_EQ(b.ObjectTable[0].State, kRemoteOwned);
  EXPECT_TRUE(Sent().empty());  // no start byte
  BattleFinish(pc, b);
}

// Two pilots fly apart without steering, 40 units a frame, for the frames of
// the parameter: the opponent is out of radar range after about 335 frames
// and outside the 16-bit world after about 820. Its ship stays all the same,
// so that its leave, answered once, still ends the battle as a win 40 frames
// later.
class DuelLeaveTest : public BattleTest, public testing::WithParamInterface<int> {};

TEST_P(DuelLeaveTest, OpponentOutOfSightIsKeptAndItsLeaveWins) {
  const int frames = GetParam();
  BattleEntry(pc, com, b, kName, kModeDuel | kModeNoLinkStart);
  for (int n = 0; n < frames; ++n) {
    line->Arrive("\x80");
    BattleFrame(pc, com, b);
    ASSERT_EQ(EndCheck(pc, com, b), 0);
  }
  const WorldObject& ship = b.ObjectTable[0];
  EXPECT_TRUE(ship.IsActive());
  EXPECT_EQ(ship.Behaviour, kRemoteShip);
  EXPECT_EQ(ship.PosX, 4000);
  EXPECT_EQ(ship.PosZ, -40 * frames);

  line->Arrive("\xC2");
  // Should the leave be lost, the battle would wait for ever: ESC then ends
  // it, long after the 40 frames.
  line->At(pc.Now() + 3'000'000, [this](FakeLine&) { pc.RequestQuit(); });
  int finish = 0;
  std::uint16_t end = 0;
  while (end == 0) {
    BattleFrame(pc, com, b);
    end = EndCheck(pc, com, b);
    ++finish;
  }
  EXPECT_EQ(end, kEndWon);
  EXPECT_EQ(finish, 41);  // the frame that takes the leave, then 40
  EXPECT_FALSE(ship.IsActive());
  EXPECT_EQ(b.BattleState.BattlePoints, 0);  // out of view: no point
  // One answer to every control byte, the leave's included, and nothing
  // after it.
  EXPECT_EQ(Sent().size(), static_cast<std::size_t>(frames + 1));
  BattleFinish(pc, b);
}

INSTANTIATE_TEST_SUITE_P(Frames, DuelLeaveTest, testing::Values(600, 1000), [](const auto& test) {
  return "After" + std::to_string(test.param) + "Frames";
});

TEST_F(BattleTest, NameLengthLimit) {
  std::array<std::uint8_t, 24> name{};
  name.fill('x');
  name[0] = 22;
  BattleEntry(pc, com, b, name.data(), 0);
  BattleFinish(pc, b);
  EXPECT_EQ(b.BattleState.NameBuffer[22], '\r');
  name[0] = 23;
  name[1] = 'y';
  BattleEntry(pc, com, b, name.data(), 0);
  BattleFinish(pc, b);
  EXPECT_EQ(b.BattleState.NameBuffer[0], 'x');  // kept from before
}

TEST_F(BattleTest, SingleResultCarriesThePointsAndTheLossBit) {
  const Vector divideError = pc.GetVector(0);
  pc.RequestQuit();  // ESC held, as when the window is closed
  const std::uint16_t result = RunBattle(pc, com, b, kName, 0);
  EXPECT_EQ(result, kEndLost);
  EXPECT_EQ(pc.GetVector(0), divideError);
  const std::vector<std::uint8_t> sent = Sent();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent.front(), kLinkStart);
  EXPECT_EQ(sent.back(), kLinkLeave);

  BattleEntry(pc, com, b, kName, 0);
  b.BattleState.BattlePoints = 7;
  b.KeyState.KeyEsc = 1;
  EXPECT_EQ(EndCheck(pc, com, b), kEndLost);
  BattleFinish(pc, b);
}

TEST_F(BattleTest, FinishCountdownWins) {
  BattleEntry(pc, com, b, kName, kModeNoLinkStart);
  b.BattleState.FinishCountdown = 2;
  EXPECT_EQ(EndCheck(pc, com, b), 0);
  EXPECT_EQ(EndCheck(pc, com, b), kEndWon);
  BattleFinish(pc, b);
}

TEST_F(BattleTest, FramePacing) {
  struct {
    std::uint8_t rate;
    std::uint32_t minTicks;
  } cases[] = {{0, 0}, {1, 10}, {2, 20}};
  for (const auto& c : cases) {
    BattleEntry(pc, com, b, kName,
                static_cast<std::uint8_t>(kModeNoLinkStart | (c.rate << kModeFrameRateShift)));
    BattleFrame(pc, com, b);  // the first frame ends at once
    const std::uint32_t start = pc.BiosTicks();
    for (int i = 0; i < 10; ++i) BattleFrame(pc, com, b);
    const std::uint32_t ticks = pc.BiosTicks() - start;
    EXPECT_GE(ticks, c.minTicks) << int(c.rate);
    if (c.rate == 0) {
      EXPECT_LT(ticks, 5u);  // only the retrace waits
    }
    BattleFinish(pc, b);
  }
}

TEST_F(BattleTest, ShieldRegenerationPattern) {
  b.BattleState.Shields = 60;
  b.BattleState.LaserEnergy = 70;
  b.BattleState.ShieldRegenPattern = 0x0004;
  Regenerate(b.BattleState);
  EXPECT_EQ(b.BattleState.LaserEnergy, 71);
  EXPECT_EQ(b.BattleState.Shields, 60);
  Regenerate(b.BattleState);
  Regenerate(b.BattleState);
  EXPECT_EQ(b.BattleState.Shields, 61);
  EXPECT_EQ(b.BattleState.ShieldRegenPattern, 0x8000);
  int frames = 0;
  while (b.BattleState.Shields == 61) {
    Regenerate(b.BattleState);
    ++frames;
  }
  EXPECT_EQ(frames, 16);
  EXPECT_EQ(b.BattleState.LaserEnergy, 71);
}

}  // namespace
}  // namespace kestrane::test
