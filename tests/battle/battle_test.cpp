#include "state/battle_state.h"

#include <cstdlib>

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
  BattleTest() {
    TypedKeys = {};
    InstallKeyboard(pc);
  }
  ~BattleTest() override { RemoveKeyboard(pc); }
  static constexpr std::uint8_t kName[] = {3, 'B', 'o', 'b'};
};

TEST_F(BattleTest, SetUpPlacesTheOpponentAndTheSharedObject) {
  BattleEntry(pc, com, kName, 2 << kModeExtraShipsShift);  // Single, three enemies
  const BattleStateRecord& b = BattleState;
  EXPECT_EQ(b.ShipLimit, 3);
  EXPECT_EQ(b.MissilesLeft, 5);
  EXPECT_EQ(b.Shields, 71);
  EXPECT_EQ(b.PlayerSpeed, 20);
  EXPECT_EQ(b.NextFrameTick, static_cast<std::uint16_t>(pc.BiosTicks()));
  const WorldObject& ship = ObjectTable[0];
  EXPECT_EQ(ship.Kind(), 7);
  EXPECT_EQ(ship.PosX, 4000);
  EXPECT_EQ(ship.Yaw, 0x400);
  EXPECT_EQ(ship.Behaviour, kComputerPilot);
  EXPECT_EQ(ship.Speed, 30);
  EXPECT_EQ(ship.Aggression, 150);
  const WorldObject& shared = ObjectTable[1];
  EXPECT_EQ(shared.Flags, kActive);
  EXPECT_EQ(shared.PosX, 2000);
  EXPECT_EQ(shared.Unseen, 0);
  EXPECT_EQ(shared.Hits, 12);
  EXPECT_EQ(pc.GetVector(0).routine != nullptr, true);
  BattleFinish(pc);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.NameBuffer.data())), "Bob\r");
}

TEST_F(BattleTest, FirstSpawnOfARunStartsFarAway) {
  RotWorkA = {0, 0};  // as at program start
  RotWorkB = {0, 0};
  BattleEntry(pc, com, kName, kModeNoLinkStart);
  SpawnDrifter(ObjectTable[5]);
  const WorldObject& o = ObjectTable[5];
  EXPECT_GT(std::abs(o.PosX) + std::abs(o.PosY) + std::abs(o.PosZ), 11000);
  EXPECT_EQ(BattleState.PlayerVelocity, (std::array<std::int16_t, 3>{0, 0, 20}));
  BattleFinish(pc);
}

TEST_F(BattleTest, DuelSetUpHasNoShipsAndTwoMissiles) {
  BattleEntry(pc, com, kName, kModeDuel | kModeNoLinkStart);
  EXPECT_EQ(BattleState.ShipLimit, 0);
  EXPECT_EQ(BattleState.MissilesLeft, 2);
  EXPECT_EQ(ObjectTable[0].Behaviour, kRemoteShip);
  EXPECT_EQ(ObjectTable[0].State, kRemoteOwned);
  EXPECT_TRUE(Sent().empty());  // no start byte
  BattleFinish(pc);
}

// Two pilots fly apart without steering, 40 units a frame, for the frames of
// the parameter: the opponent is out of radar range after about 335 frames
// and outside the 16-bit world after about 820. Its ship stays all the same,
// so that its leave, answered once, still ends the battle as a win 40 frames
// later.
class DuelLeaveTest : public BattleTest, public testing::WithParamInterface<int> {};

TEST_P(DuelLeaveTest, OpponentOutOfSightIsKeptAndItsLeaveWins) {
  const int frames = GetParam();
  BattleEntry(pc, com, kName, kModeDuel | kModeNoLinkStart);
  for (int n = 0; n < frames; ++n) {
    line->Arrive("\x80");
    BattleFrame(pc, com);
    ASSERT_EQ(EndCheck(pc, com), 0);
  }
  const WorldObject& ship = ObjectTable[0];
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
    BattleFrame(pc, com);
    end = EndCheck(pc, com);
    ++finish;
  }
  EXPECT_EQ(end, kEndWon);
  EXPECT_EQ(finish, 41);  // the frame that takes the leave, then 40
  EXPECT_FALSE(ship.IsActive());
  EXPECT_EQ(BattleState.BattlePoints, 0);  // out of view: no point
  // One answer to every control byte, the leave's included, and nothing
  // after it.
  EXPECT_EQ(Sent().size(), static_cast<std::size_t>(frames + 1));
  BattleFinish(pc);
}

INSTANTIATE_TEST_SUITE_P(Frames, DuelLeaveTest, testing::Values(600, 1000));

TEST_F(BattleTest, NameLengthLimit) {
  std::array<std::uint8_t, 24> name{};
  name.fill('x');
  name[0] = 22;
  BattleEntry(pc, com, name.data(), 0);
  BattleFinish(pc);
  EXPECT_EQ(BattleState.NameBuffer[22], '\r');
  name[0] = 23;
  name[1] = 'y';
  BattleEntry(pc, com, name.data(), 0);
  BattleFinish(pc);
  EXPECT_EQ(BattleState.NameBuffer[0], 'x');  // kept from before
}

TEST_F(BattleTest, SingleResultCarriesThePointsAndTheLossBit) {
  const Vector divideError = pc.GetVector(0);
  pc.RequestQuit();  // ESC held, as when the window is closed
  std::uint16_t result = 0;
  RunBattle(pc, com, kName, 0, result);
  EXPECT_EQ(result, kEndLost);
  EXPECT_EQ(pc.GetVector(0), divideError);
  const std::vector<std::uint8_t> sent = Sent();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent.front(), kLinkStart);
  EXPECT_EQ(sent.back(), kLinkLeave);

  BattleEntry(pc, com, kName, 0);
  BattleState.BattlePoints = 7;
  KeyState.KeyEsc = 1;
  EXPECT_EQ(EndCheck(pc, com), kEndLost);
  BattleFinish(pc);
}

TEST_F(BattleTest, FinishCountdownWins) {
  BattleEntry(pc, com, kName, kModeNoLinkStart);
  BattleState.FinishCountdown = 2;
  EXPECT_EQ(EndCheck(pc, com), 0);
  EXPECT_EQ(EndCheck(pc, com), kEndWon);
  BattleFinish(pc);
}

TEST_F(BattleTest, FramePacing) {
  struct {
    std::uint8_t rate;
    std::uint32_t minTicks;
  } cases[] = {{0, 0}, {1, 10}, {2, 20}};
  for (const auto& c : cases) {
    BattleEntry(pc, com, kName, static_cast<std::uint8_t>(kModeNoLinkStart | (c.rate << kModeFrameRateShift)));
    BattleFrame(pc, com);  // the first frame ends at once
    const std::uint32_t start = pc.BiosTicks();
    for (int i = 0; i < 10; ++i) BattleFrame(pc, com);
    const std::uint32_t ticks = pc.BiosTicks() - start;
    EXPECT_GE(ticks, c.minTicks) << int(c.rate);
    if (c.rate == 0) {
      EXPECT_LT(ticks, 5u);  // only the retrace waits
    }
    BattleFinish(pc);
  }
}

TEST_F(BattleTest, ShieldRegenerationPattern) {
  BattleState.Shields = 60;
  BattleState.LaserEnergy = 70;
  BattleState.ShieldRegenPattern = 0x0004;
  Regenerate();
  EXPECT_EQ(BattleState.LaserEnergy, 71);
  EXPECT_EQ(BattleState.Shields, 60);
  Regenerate();
  Regenerate();
  EXPECT_EQ(BattleState.Shields, 61);
  EXPECT_EQ(BattleState.ShieldRegenPattern, 0x8000);
  int frames = 0;
  while (BattleState.Shields == 61) {
    Regenerate();
    ++frames;
  }
  EXPECT_EQ(frames, 16);
  EXPECT_EQ(BattleState.LaserEnergy, 71);
}

}  // namespace
}  // namespace kestrane::test
