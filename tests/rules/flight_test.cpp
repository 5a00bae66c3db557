/*
 * Drives the pilot's step through simulated key presses and checks speed, turn rates, attitude,
 * star motion and the shift of the world. Keys go down and up through the installed keyboard
 * handler, then PilotStep advances one frame from the resulting key state. Keys stay held until
 * released, and rates and angles carry over from one step to the next, so the order of presses and
 * steps matters.
 */
#include "rules/flight.h"

#include <cstring>

#include "keyboard_fixture.h"
#include "render/stars.h"
#include "state/battle_state.h"
#include "state/keys.h"
#include "state/world.h"

namespace kestrane::test {
namespace {

using FlightTest = KeyboardTest;

TEST_F(FlightTest, SpeedSequenceUnderFasterAndSlower) {
  Down(0x44);  // F10
  std::vector<int> speeds;
  for (int i = 0; i < 8; ++i) {
    PilotStep(pc, b);
    speeds.push_back(b.BattleState.PlayerSpeed);
    EXPECT_EQ(b.BattleState.ControlByte, 0x44);
  }
  // The battle starts at speed 20 and gains 2 a frame; the last step is cut from 36 to the limit
  // of 35.
  EXPECT_EQ(speeds, (std::vector<int>{22, 24, 26, 28, 30, 32, 34, 35}));
  Up(0x44);
  Down(0x43);  // F9
  PilotStep(pc, b);
  EXPECT_EQ(b.BattleState.PlayerSpeed, 33);
  Down(0x44);
  b.BattleState.PlayerSpeed = 34;
  PilotStep(pc, b);
  EXPECT_EQ(b.BattleState.PlayerSpeed, 33);  // +2 to 35, then -2
  // 0x4C is the 0x44 of Faster plus bit 8 for Slower; 0x40 marks a speed change, and 4 and 8 are
  // the same two bits that Up and Down set together.
  EXPECT_EQ(b.BattleState.ControlByte, 0x4C);
  b.BattleState.PlayerSpeed = 1;
  Up(0x44);
  PilotStep(pc, b);
  EXPECT_EQ(b.BattleState.PlayerSpeed, 0);
}

TEST_F(FlightTest, ArrowsIgnoredDuringASpeedChange) {
  b.BattleState.ModeCopy = kModeOwnKeyDamp;
  b.BattleState.RollRate = 5;
  Down(kExtended | 0x4D);  // Right
  Down(0x44);
  PilotStep(pc, b);
  // 5 - 2 = 3. Had the arrow counted, the rate would have risen instead.
  EXPECT_EQ(b.BattleState.RollRate, 3);  // damped, no input
}

TEST_F(FlightTest, UpAndDownTogetherCarryBothBits) {
  Down(kExtended | 0x48);
  Down(kExtended | 0x50);
  PilotStep(pc, b);
  EXPECT_EQ(b.BattleState.ControlByte, 12);
  EXPECT_EQ(b.BattleState.PitchRate, 0);
  EXPECT_EQ(b.BattleState.PlayerPitch, 0);
}

TEST_F(FlightTest, RollRateClimbsToTwentyThree) {
  Down(kExtended | 0x4D);  // Right
  std::uint16_t roll = 0;
  for (int frame = 1; frame <= 30; ++frame) {
    PilotStep(pc, b);
    const int expectedRate = frame < 23 ? frame : 23;
    EXPECT_EQ(b.BattleState.RollRate, expectedRate) << frame;
    // StarMotion receives the raised value before the limit is applied: from frame 24 on it is 23
    // + 1 = 24, while the stored rate and the turn use 23.
    const int value = frame <= 23 ? frame : 24;
    EXPECT_EQ(static_cast<std::int8_t>(b.BattleState.StarMotion & 0xFF), value) << frame;
    roll = static_cast<std::uint16_t>(roll - 2 * (value > 23 ? 23 : value));
    EXPECT_EQ(b.BattleState.PlayerRoll, roll) << frame;
  }
  // Without Key Damp the roll goes on after release...
  Up(kExtended | 0x4D);
  PilotStep(pc, b);
  EXPECT_EQ(b.BattleState.RollRate, 23);
  // ...with it the rate dies away by two a frame.
  b.BattleState.ModeCopy = kModeOwnKeyDamp;
  PilotStep(pc, b);
  EXPECT_EQ(b.BattleState.RollRate, 21);
  b.BattleState.RollRate = 1;
  PilotStep(pc, b);
  // The decay stops at 0 rather than overshooting to -1, which would start a roll the other way.
  EXPECT_EQ(b.BattleState.RollRate, 0);
}

TEST_F(FlightTest, PitchTurnExamples) {
  struct {
    std::uint16_t rollBefore;
    std::uint16_t pitch, yaw, roll;
    std::array<std::int16_t, 3> velocity;
  } cases[] = {
      {0, 2038, 0, 0, {0, -1, 20}},
      {512, 0, 2038, 512, {-1, 0, 20}},
  };
  for (const auto& c : cases) {
    b.BattleState.PlayerPitch = 0;
    b.BattleState.PlayerYaw = 0;
    b.BattleState.PlayerRoll = c.rollBefore;
    b.BattleState.PitchRate = 4;  // with the Down key: pitch value 5
    b.BattleState.RollRate = 0;
    Down(kExtended | 0x50);
    PilotStep(pc, b);
    Up(kExtended | 0x50);
    EXPECT_EQ(b.BattleState.PlayerPitch & 2047, c.pitch) << c.rollBefore;
    EXPECT_EQ(b.BattleState.PlayerYaw & 2047, c.yaw) << c.rollBefore;
    EXPECT_EQ(b.BattleState.PlayerRoll & 2047, c.roll) << c.rollBefore;
    EXPECT_EQ(b.BattleState.PlayerVelocity, c.velocity) << c.rollBefore;
    EXPECT_EQ(b.BattleState.StarMotion >> 8, static_cast<std::uint8_t>(-5));
  }
}

TEST_F(FlightTest, WorldShiftsByMinusTheVelocityInEverySlot) {
  b.ObjectTable[0].PosZ = 100;
  b.ObjectTable[19].PosZ = -0x800000 + 5;  // a free slot, wrapping at 24 bits
  PilotStep(pc, b);
  EXPECT_EQ(b.ObjectTable[0].PosZ, 80);
  // -0x800000 + 5 - 20 lies 15 below the 24-bit minimum and wraps to 0x7FFFFF - 14.
  EXPECT_EQ(b.ObjectTable[19].PosZ, 0x7FFFFF - 14);
}

TEST_F(FlightTest, ViewKeysRescatterOnlyOnAChange) {
  // Returns a copy of the stars, so later changes to b.Stars cannot alter the saved picture.
  auto snapshot = [this] { return b.Stars; };
  ScatterStars(b.Stars, b.RandState);
  auto before = snapshot();
  Down(0x3B);  // F1 in the front view
  PilotStep(pc, b);
  EXPECT_EQ(std::memcmp(&before, &b.Stars, sizeof b.Stars), 0);
  Up(0x3B);
  Down(0x3D);  // F3
  PilotStep(pc, b);
  EXPECT_EQ(b.BattleState.ViewDirection, kViewLeft);
  EXPECT_NE(std::memcmp(&before, &b.Stars, sizeof b.Stars), 0);
  Down(0x3B);  // F1 wins over F3
  PilotStep(pc, b);
  EXPECT_EQ(b.BattleState.ViewDirection, kViewFront);
}

}  // namespace
}  // namespace kestrane::test
