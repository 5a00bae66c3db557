/*
 * Checks star scattering and drawing against exact coordinates and lit pixels. The drawing tests
 * start with the stars parked outside the window, place a few by hand, pack a turn into StarMotion
 * and call DrawStars, which both moves the stars and plots them into ViewBuffer. The view
 * direction decides which turn axis shifts the stars vertically, and with which sign.
 */
#include "render/stars.h"

#include "render/screen.h"
#include "support/state_fixture.h"

namespace kestrane::test {
namespace {

class StarsTest : public StateTest {
 protected:
  StarsTest() { b.Stars.fill({-32768, -32768}); }  // all outside the window
  void Motion(int roll, int negPitch) {
    // Two signed bytes share the word, so Motion(0, -1) stores 0xFF00. Without the mask a negative
    // roll would spread into the pitch byte.
    b.BattleState.StarMotion = static_cast<std::uint16_t>((roll & 0xFF) | ((negPitch & 0xFF) << 8));
  }
  bool Lit(int x, int y) const {
    // A row is 64 bytes and its leftmost pixel is the top bit: (511, 0) is byte 63, mask 0x01.
    return (b.Drawing.ViewBuffer[static_cast<std::size_t>(y * 64 + x / 8)] & (0x80 >> (x % 8))) !=
           0;
  }
};

TEST_F(StarsTest, ShiftMasks) {
  EXPECT_EQ(ShiftMask(128), 127);
  EXPECT_EQ(ShiftMask(-128), 63);
  EXPECT_EQ(ShiftMask(3072), 2047);
  EXPECT_EQ(ShiftMask(-3072), 2047);
}

TEST_F(StarsTest, ScatterKeepsYNearTheWindow) {
  ScatterStars(b.Stars, b.RandState);
  for (const Star& s : b.Stars) {
    EXPECT_GE(s.x, -16384);
    EXPECT_LE(s.x, 16383);
    EXPECT_GE(s.y, -8960);
    EXPECT_LE(s.y, 9215);
  }
}

TEST_F(StarsTest, StandStillWithoutTurnAndArePlotted) {
  b.Stars[0] = {0, 0};
  b.Stars[1] = {-16384, 8191};
  b.Stars[2] = {16383, -8192};
  Motion(0, 0);
  DrawStars(b);
  EXPECT_EQ(b.Stars[0].x, 0);
  EXPECT_EQ(b.Stars[0].y, 0);
  EXPECT_TRUE(Lit(256, 64));
  EXPECT_TRUE(Lit(0, 127));
  EXPECT_TRUE(Lit(511, 0));
}

TEST_F(StarsTest, FrontViewPitchMovesDownAndReplacesAtTheTop) {
  b.Stars[0] = {100, 0};
  // 8100 + 128 = 8228 passes the lower limit of 8191, so the star re-enters within 128 units of
  // the top.
  b.Stars[1] = {200, 8100};
  b.Stars[2] = {300, 20000};  // invisible: left alone
  Motion(0, -1);              // pitch value 1
  DrawStars(b);
  EXPECT_EQ(b.Stars[0].y, 128);
  EXPECT_EQ(b.Stars[0].x, 100);
  EXPECT_GE(b.Stars[1].y, -8192);
  EXPECT_LE(b.Stars[1].y, -8192 + 127);
  EXPECT_EQ(b.Stars[2].y, 20000);
}

TEST_F(StarsTest, ShiftDirectionsByView) {
  struct {
    std::uint16_t view;
    int roll, negPitch, dy;
  } cases[] = {
      {kViewFront, 0, 2, -256},
      {kViewRear, 0, 2, 256},
      {kViewLeft, 3, 0, 384},
      {kViewRight, 3, 0, -384},
  };
  for (const auto& c : cases) {
    b.BattleState.ViewDirection = c.view;
    b.Stars.fill({-32768, -32768});
    b.Stars[0] = {0, 0};
    Motion(c.roll, c.negPitch);
    // Shift only: the turn of these views comes from the other axis, which is 0.
    DrawStars(b);
    EXPECT_EQ(b.Stars[0].y, c.dy) << c.view;
  }
}

TEST_F(StarsTest, RollTurnsTheFrontViewAboutTheCentre) {
  b.Stars[0] = {1000, 0};
  Motion(-128, 0);  // -2R = 256: an eighth of a turn
  DrawStars(b);
  EXPECT_NEAR(b.Stars[0].x, 707, 1);
  EXPECT_NEAR(b.Stars[0].y, 707, 1);
}

}  // namespace
}  // namespace kestrane::test
