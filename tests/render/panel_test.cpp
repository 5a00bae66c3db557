// The cockpit panel: fixed frame, gauges, view names, missile icons, the
// XOR-drawn radar and the crosshair.
#include "render/panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <utility>
#include <vector>

#include "platform/pc.h"
#include "render/engine_text.h"
#include "render/radar.h"
#include "render/screen.h"
#include "state/battle_state.h"
#include "state/world.h"

namespace kestrane {
namespace {

// Seconds after midnight, 43200, given to the virtual clock so that the tests start at a fixed
// time.
constexpr int kNoon = 12 * 3600;

// Shared state for the panel, radar and crosshair tests: a machine in video mode 6 and a battle
// with known gauge values. GoogleTest builds a new fixture for each test, so nothing drawn in one
// test reaches the next.
class PanelTest : public ::testing::Test {
 protected:
  PanelTest() {
    pc.SetVideoMode(6);
    b.BattleState.PlayerSpeed = 20;
    b.BattleState.Shields = 71;
    b.BattleState.LaserEnergy = 71;
    b.BattleState.ViewDirection = kViewFront;
    b.BattleState.MissilesLeft = 3;
    // Resetting the memory makes the next UpdatePanel draw the gauges even though nothing has
    // changed since the values above were set.
    ResetPanelMemory(b.PanelMemory);
  }

  // The leftmost pixel of a byte is its top bit. For x = 317 the byte is 39 and the pixel within
  // it is 5, so the mask is 0x04.
  bool Lit(int x, int y) const {
    return (pc.Peek(ScreenRowOffset(y) + static_cast<std::size_t>(x / 8)) &
            kPixelMask[static_cast<std::size_t>(x % 8)]) != 0;
  }
  // Takes a pixel column, not a byte index, and rounds it down: x 128 to 135 all give the same
  // byte.
  std::uint8_t ByteAt(int x, int y) const {
    return pc.Peek(ScreenRowOffset(y) + static_cast<std::size_t>(x / 8));
  }
  // Copies all 16 KB rather than just the visible rows, so comparing two copies also catches a
  // write into the unused bank ends.
  std::vector<std::uint8_t> Screen() const {
    std::vector<std::uint8_t> bytes(0x4000);
    pc.Read(0, bytes);
    return bytes;
  }
  // The lit pixels of RadarBox as (column, row).
  std::set<std::pair<int, int>> RadarPixels() const {
    // Positions are relative to the box: the centre mark at screen (317, 175) becomes (61, 15).
    // Returning the whole set lets a test reject stray pixels as well as missing ones.
    std::set<std::pair<int, int>> lit;
    for (int r = 0; r < kRadarRows; ++r) {
      for (int c = 0; c < kRadarColumns; ++c) {
        if (Lit(kRadarX + c, kRadarY + r)) lit.insert({c, r});
      }
    }
    return lit;
  }

  Pc pc{Clock::Kind::Virtual, kNoon};
  Battle b;
};

// --- Fixed panel ---

TEST_F(PanelTest, CockpitPanelAreasAndMarks) {
  DrawCockpitPanel(pc);
  // Stripes where nothing else is painted, including the unused bank ends and
  // the view window, which the first frame replaces.
  EXPECT_EQ(ByteAt(100, 180), 0xAA);  // gauge panel
  EXPECT_EQ(ByteAt(300, 100), 0xAA);  // view window
  EXPECT_EQ(ByteAt(8, 199), 0xAA);
  EXPECT_EQ(pc.Peek(0x1FFF), 0xAA);
  EXPECT_EQ(pc.Peek(0x3F40), 0xAA);
  // The message area is black.
  for (int y = 156; y <= 195; ++y) {
    for (int x = 432; x <= 607; x += 8) ASSERT_EQ(ByteAt(x, y), 0) << x << "," << y;
  }
  // RadarBox is black but for the five marks, each a byte with one pixel.
  const std::set<std::pair<int, int>> marks = {{61, 15}, {1, 15}, {126, 15}, {61, 7}, {61, 24}};
  // Set equality proves the black too: a stripe left anywhere in the box would add pixels to the
  // set.
  EXPECT_EQ(RadarPixels(), marks);
  EXPECT_EQ(ByteAt(317, 175), 0x04);
  EXPECT_EQ(ByteAt(257, 175), 0x40);
  EXPECT_EQ(ByteAt(382, 175), 0x02);
}

TEST_F(PanelTest, CockpitPanelBevels) {
  DrawCockpitPanel(pc);
  // The 0xAA stripes light even columns and leave odd ones dark. A lit bevel is therefore proved
  // by an odd column such as 63, and a black one by an even column such as 576.
  struct Case {
    int x, y;
    bool lit;
  };
  // Thickness counts columns, and the top and bottom get half as many rows. For the view window, 4
  // columns (60 to 63) go with 2 rows (148 and 149), so (301, 150) is already a dark stripe.
  const Case cases[] = {
      // View window, thickness 4: lit left and bottom, black right and top.
      {63, 20, true},
      {60, 150, true},
      {59, 80, false /* stripes: odd column */},
      {576, 20, false},
      {579, 100, false},
      {300, 148, true},
      {300, 149, true},
      {301, 150, false},
      {300, 19, false},
      {300, 18, false},
      // Gauge panel, thickness 3: black left and bottom, lit right and top.
      {31, 170, false},
      {29, 170, false},
      {208, 170, true},
      {210, 170, true},
      {100, 155, true},
      {100, 196, false},
      {101, 154, false},
      // Message area and RadarBox, thickness 2, lit left and bottom.
      {431, 170, true},
      {430, 170, true},
      {608, 170, false},
      {500, 196, true},
      {500, 155, false},
      {255, 170, true},
      {384, 170, false},
      {300, 192, true},
      {300, 159, false},
      // Radar panel and title box, thickness 3.
      {231, 158, false},
      {408, 158, true},
      {300, 155, true},
      {159, 6, false},
      {480, 6, true},
      {300, 2, true},
      {300, 12, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Lit(c.x, c.y), c.lit) << c.x << "," << c.y;
}

// --- Gauges ---

TEST_F(PanelTest, BarLengths) {
  // A value v lights v + 1 pixels, so an empty gauge still shows one. For 41 that makes 42 pixels:
  // five full bytes and two more pixels, 0xC0.
  struct Case {
    int v;
    std::array<std::uint8_t, 9> bytes;
  };
  const Case cases[] = {
      {0, {0x80, 0, 0, 0, 0, 0, 0, 0, 0}},
      {1, {0xC0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {7, {0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
      {8, {0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {41, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC0, 0, 0, 0}},
      {71, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      // Out of range: kept inside the bar.
      {200, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {-5, {0x80, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // 0x5A differs from the bytes a bar is made of in these cases. A byte the bar skips therefore
    // shows up, both inside the nine, where the rest must be written black, and around them.
    pc.Fill(0, 0x5A, 0x4000);
    DrawBar(pc, TextPosition(kBarX, kShieldBarY), c.v);
    for (int y = kShieldBarY; y < kShieldBarY + 4; ++y) {
      for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(ByteAt(kBarX + 8 * i, y), c.bytes[static_cast<std::size_t>(i)])
            << "v " << c.v << " row " << y << " byte " << i;
      }
      // The bytes just left and right of the nine must survive, also for the out-of-range values
      // 200 and -5.
      EXPECT_EQ(ByteAt(kBarX - 8, y), 0x5A);
      EXPECT_EQ(ByteAt(kBarX + 72, y), 0x5A);
    }
    EXPECT_EQ(ByteAt(kBarX, kShieldBarY - 1), 0x5A);
    EXPECT_EQ(ByteAt(kBarX, kShieldBarY + 4), 0x5A);
  }
}

// Adds helpers that run the panel part of a frame and read the gauges back from screen memory.
class GaugeTest : public PanelTest {
 protected:
  // The frame's first two steps: the regeneration, then the gauges.
  void PanelStep() {
    // Must come before the drawing, so that the bars show this frame's gain. With the two swapped,
    // a laser energy of 10 would be drawn as 11 pixels instead of 12.
    Regenerate(b.BattleState);
    UpdatePanel(pc, b.BattleState, b.PanelMemory);
  }
  // Counts the lit pixels of one row across the bar's 72 columns. It does not check that they are
  // contiguous; BarLengths covers that.
  int Pixels(int y) const {
    int n = 0;
    for (int x = kBarX; x < kBarX + 72; ++x) n += Lit(x, y) ? 1 : 0;
    return n;
  }
  // Whether the nine bytes of text row y from x 128 show `text`.
  bool ShowsText(int y, const char* text) const {
    // Compares the text byte by byte with the font's rows, which works because the characters
    // start on byte boundaries. Stops at the first difference.
    for (std::size_t i = 0; text[i] != 0; ++i) {
      const auto rows = GlyphRows(static_cast<std::uint8_t>(text[i]));
      for (int r = 0; r < 8; ++r) {
        if (ByteAt(kBarX + 8 * static_cast<int>(i), y + r) != rows[static_cast<std::size_t>(r)]) {
          return false;
        }
      }
    }
    return true;
  }
};

TEST_F(GaugeTest, GaugeLimits) {
  // The speed bar is drawn at twice the speed plus one, so 20 gives 41 and lights 42 pixels, and
  // 35 fills all 72. Shields are drawn as they are: 40 lights 41. A laser energy of 70 first
  // regains one and then fills the bar.
  struct Case {
    std::uint16_t speed, shields, laser;
    int speedPixels, shieldPixels, laserPixels;
  };
  const Case cases[] = {
      {0, 0, 0, 2, 1, 2},  // the laser energy regains one before it is drawn
      {35, 71, 71, 72, 72, 72},
      {20, 40, 70, 42, 41, 72},
  };
  for (const Case& c : cases) {
    // Without this, a gauge whose value equals the previous case's would not be redrawn, and the
    // case would be reading old pixels. The laser energy is 71 after regeneration in both the
    // second and third cases.
    ResetPanelMemory(b.PanelMemory);
    b.BattleState.PlayerSpeed = c.speed;
    b.BattleState.Shields = c.shields;
    b.BattleState.LaserEnergy = c.laser;
    b.BattleState.ShieldRegenPattern = 0x0002;  // no shield gain this frame
    PanelStep();
    for (int dy = 0; dy < 4; ++dy) {
      EXPECT_EQ(Pixels(kSpeedBarY + dy), c.speedPixels) << "speed " << c.speed;
      EXPECT_EQ(Pixels(kShieldBarY + dy), c.shieldPixels) << "shields " << c.shields;
      EXPECT_EQ(Pixels(kLaserBarY + dy), c.laserPixels) << "laser " << c.laser;
    }
  }
}

TEST_F(GaugeTest, RegenerationRunsFirst) {
  b.BattleState.Shields = 50;
  b.BattleState.LaserEnergy = 10;
  // The lowest bit is set here, which grants a shield point this frame; GaugeLimits uses 0x0002,
  // with that bit clear, to prevent it.
  b.BattleState.ShieldRegenPattern = 0x0001;
  PanelStep();
  EXPECT_EQ(b.BattleState.Shields, 51);
  EXPECT_EQ(b.BattleState.LaserEnergy, 11);
  // 51 shields light 52 pixels. Drawing before regenerating would give 51.
  EXPECT_EQ(Pixels(kShieldBarY), 52);
  EXPECT_EQ(Pixels(kLaserBarY), 12);
}

TEST_F(GaugeTest, FirstFrameDrawsEveryGauge) {
  PanelStep();
  EXPECT_EQ(Pixels(kSpeedBarY), 42);
  EXPECT_EQ(Pixels(kShieldBarY), 72);
  EXPECT_EQ(Pixels(kLaserBarY), 72);
  EXPECT_TRUE(ShowsText(kViewNameY, "  FRONT  "));
  // Three missile icons from x 136, the first column of the gauge lit.
  for (int y = kMissileRowY; y < kMissileRowY + 8; ++y) {
    EXPECT_EQ(ByteAt(kBarX, y), 0x80) << y;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(ByteAt(kMissileIconX + 8 * i, y),
                GlyphRows(kGlyphMissile)[static_cast<std::size_t>(y - kMissileRowY)]);
    }
    // The five bytes from x 160 to the end of the gauge must be black.
    for (int x = kMissileIconX + 24; x < kBarX + 72; x += 8) EXPECT_EQ(ByteAt(x, y), 0) << x;
  }
}

TEST_F(GaugeTest, UnchangedGaugesAreNotRedrawn) {
  PanelStep();
  const auto before = Screen();
  PanelStep();
  EXPECT_EQ(Screen(), before);

  // Front to rear and back redraws the view name and nothing else.
  pc.Fill(ScreenRowOffset(kSpeedBarY) + 16, 0x33, 9);
  // The 0x33 bytes lie over the top row of the speed bar. They stay in the expected picture
  // because the speed does not change, so a needless redraw of that bar would wipe them out and
  // fail the final comparison.
  auto expected = Screen();
  b.BattleState.ViewDirection = kViewRear;
  PanelStep();
  EXPECT_TRUE(ShowsText(kViewNameY, "  REAR   "));
  b.BattleState.ViewDirection = kViewFront;
  PanelStep();
  // Going back to the front view must restore the name exactly, with no trace of REAR.
  EXPECT_EQ(Screen(), expected);
}

TEST_F(GaugeTest, MissileCountChanges) {
  b.BattleState.MissilesLeft = 6;
  PanelStep();
  // A falling count is the harder direction: the four icons from x 152 on must be blanked, not
  // just left out of the drawing.
  b.BattleState.MissilesLeft = 2;
  PanelStep();
  // One row of the icon is enough to tell a drawn icon from a blank cell.
  const std::uint8_t iconRow = GlyphRows(kGlyphMissile)[4];
  EXPECT_EQ(ByteAt(136, kMissileRowY + 4), iconRow);
  EXPECT_EQ(ByteAt(144, kMissileRowY + 4), iconRow);
  for (int x = 152; x < 200; x += 8) EXPECT_EQ(ByteAt(x, kMissileRowY + 4), 0) << x;

  // More missiles than the gauge holds never draws past its 72 pixels.
  pc.Fill(ScreenRowOffset(kMissileRowY + 4) + 25, 0x5A, 1);
  b.BattleState.MissilesLeft = 12;
  PanelStep();
  // The eighth icon, at 136 + 7 * 8 = 192, takes the last byte of the gauge. A ninth would
  // overwrite the 0x5A at x 200.
  EXPECT_EQ(ByteAt(192, kMissileRowY + 4), iconRow);
  EXPECT_EQ(ByteAt(200, kMissileRowY + 4), 0x5A);
}

TEST(ViewNames, EachDirection) {
  EXPECT_STREQ(ViewName(0), "  FRONT  ");
  EXPECT_STREQ(ViewName(1024), "  REAR   ");
  EXPECT_STREQ(ViewName(512), "  LEFT   ");
  EXPECT_STREQ(ViewName(1536), "  RIGHT  ");
  // 7 matches none of the four directions, and the name falls through to RIGHT.
  EXPECT_STREQ(ViewName(7), "  RIGHT  ");
}

// --- Radar ---

using RadarTest = PanelTest;

TEST(BlipPosition, ScalesHeightAndDepthByOneAndAQuarter) {
  using B = std::array<std::int8_t, 3>;
  // x is divided by 256; height and depth are first multiplied by 1.25. Depth 1639 gives 2048.75 /
  // 256, so 8, while 1638 gives 2047.5 / 256, so 7. Results round down, not toward zero: -1 stays
  // -1 and -13998 gives -55 across and -69 in height.
  EXPECT_EQ(BlipPosition(0, 0, 1639), (B{0, 0, 8}));
  EXPECT_EQ(BlipPosition(0, 1639, 0), (B{0, 8, 0}));
  EXPECT_EQ(BlipPosition(0, 1638, 1638), (B{0, 7, 7}));
  EXPECT_EQ(BlipPosition(2560, -1, -2048), (B{10, -1, -10}));
  EXPECT_EQ(BlipPosition(-13998, -13998, 13998), (B{-55, -69, 68}));
}

TEST_F(RadarTest, BlipStalksAndHeads) {
  using Pixels = std::set<std::pair<int, int>>;
  // The stalk starts at column 61 + bx, row 15 - bz / 8, and runs by / 8 rows, rounded down, to a
  // head with one pixel on either side. For (10, -20, -16) that is column 71, row 17, and -3 rows,
  // ending at row 14.
  struct Case {
    std::int8_t bx, by, bz;
    Pixels lit;
  };
  const Case cases[] = {
      {0, 0, 0, {{61, 15}, {60, 15}, {62, 15}}},  // s = 0: a dash
      {0, 7, 0, {{61, 15}, {60, 15}, {62, 15}}},
      {0, 8, 0, {{61, 15}, {61, 16}, {60, 16}, {62, 16}}},   // s = 1: down
      {0, -1, 0, {{61, 15}, {61, 14}, {60, 14}, {62, 14}}},  // s = -1: up
      {0, 0, 8, {{61, 14}, {60, 14}, {62, 14}}},             // ahead: row above
      {10, -20, -16, {{71, 17}, {71, 16}, {71, 15}, {71, 14}, {70, 14}, {72, 14}}},
      {-55,
       68,
       0,
       {{6, 15},
        {6, 16},
        {6, 17},
        {6, 18},
        {6, 19},
        {6, 20},
        {6, 21},
        {6, 22},
        {6, 23},
        {5, 23},
        {7, 23}}},
  };
  for (const Case& c : cases) {
    // Setting the mode clears the screen. Without it the XOR of one case would mix with the blip
    // of the case before.
    pc.SetVideoMode(6);
    DrawBlip(pc, c.bx, c.by, c.bz);
    EXPECT_EQ(RadarPixels(), c.lit) << int(c.bx) << " " << int(c.by) << " " << int(c.bz);
  }
}

TEST_F(RadarTest, XorOverMarksAndBlipsRestoresOnErase) {
  DrawCockpitPanel(pc);
  const auto panel = Screen();
  DrawBlip(pc, 0, 0, 0);
  EXPECT_FALSE(Lit(317, 175));  // the centre mark inverted
  DrawBlip(pc, 1, 0, 0);        // overlapping another blip
  // The two blips share columns 61 and 62. Drawing each a second time undoes it whatever lies
  // beneath, so erasing needs no saved background.
  DrawBlip(pc, 0, 0, 0);
  DrawBlip(pc, 1, 0, 0);
  EXPECT_EQ(Screen(), panel);
}

TEST_F(RadarTest, PixelsOutsideTheBoxAreLeftOut) {
  DrawCockpitPanel(pc);
  const auto panel = Screen();
  // Works out to column 188 and rows 31 to 46, beyond the right and bottom edges. The next blip
  // goes to column -67 and rows 0 to -16, beyond the left and top.
  DrawBlip(pc, 127, 127, -128);
  DrawBlip(pc, -128, -128, 127);
  auto after = Screen();
  for (int y = kRadarY; y < kRadarY + kRadarRows; ++y) {
    for (int x = kRadarX; x < kRadarX + kRadarColumns; x += 8) {
      // Puts the original bytes of the box back into the copy, so the comparison judges just the
      // screen outside it.
      after[ScreenRowOffset(y) + static_cast<std::size_t>(x / 8)] =
          panel[ScreenRowOffset(y) + static_cast<std::size_t>(x / 8)];
    }
  }
  EXPECT_EQ(after, panel);
}

TEST_F(RadarTest, UpdateMovesAndEraseRemovesTheBlip) {
  DrawCockpitPanel(pc);
  const auto panel = Screen();
  WorldObject object{};
  object.Behaviour = kDrifterBehaviour;

  UpdateBlip(pc, object, 0, 0, 1639);
  EXPECT_EQ(object.Unseen, 1);
  EXPECT_TRUE(object.State & kOnRadar);
  // The position is kept in the object because EraseBlip gets no coordinates: it has to XOR the
  // same pixels again from what UpdateBlip stored.
  EXPECT_EQ(object.BlipPos, (std::array<std::uint8_t, 3>{0, 0, 8}));
  EXPECT_TRUE(Lit(kRadarX + 61, kRadarY + 14));
  EXPECT_TRUE(Lit(kRadarX + 60, kRadarY + 14));

  // The same position again: erased and drawn, the picture unchanged.
  const auto shown = Screen();
  UpdateBlip(pc, object, 0, 0, 1639);
  EXPECT_EQ(Screen(), shown);

  // Moving it leaves nothing at the old place.
  UpdateBlip(pc, object, 2560, 1639, 0);
  EXPECT_FALSE(Lit(kRadarX + 60, kRadarY + 14));
  // 2560 across gives 10 and a height of 1639 gives 8, so the stalk at column 71 goes down one row
  // from 15 to 16.
  EXPECT_TRUE(Lit(kRadarX + 71, kRadarY + 16));

  EraseBlip(pc, object);
  EXPECT_FALSE(object.State & kOnRadar);
  EXPECT_EQ(Screen(), panel);
  // The cleared kOnRadar flag has to stop this call. A second XOR would draw the blip again
  // instead of removing it.
  EraseBlip(pc, object);  // nothing shown: nothing happens
  EXPECT_EQ(Screen(), panel);
}

TEST_F(RadarTest, DebrisIsNeverShown) {
  WorldObject debris{};
  debris.Behaviour = kDebris;
  debris.BlipPos = {3, 250, 0};  // a fragment's spin rates
  // Any value but 1 would do here, since 1 is what UpdateBlip writes for an object it shows.
  debris.Unseen = 7;
  UpdateBlip(pc, debris, 0, 0, 0);
  EXPECT_EQ(debris.BlipPos, (std::array<std::uint8_t, 3>{3, 250, 0}));
  EXPECT_EQ(debris.Unseen, 7);
  EXPECT_FALSE(debris.State & kOnRadar);
  EXPECT_TRUE(RadarPixels().empty());
}

// --- Crosshair ---

TEST_F(PanelTest, CrosshairInFrontAndRearViewsOnly) {
  // Four strokes around an empty centre: two columns wide above and below, two rows high at the
  // left and right.
  std::set<std::pair<int, int>> expected;
  for (int y : {58, 59, 60, 67, 68, 69}) {
    expected.insert({255, y});
    expected.insert({256, y});
  }
  for (int y : {63, 64}) {
    for (int x : {248, 249, 250, 251, 260, 261, 262, 263}) expected.insert({x, y});
  }
  const auto lit = [this] {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < kViewHeight; ++y) {
      for (int x = 0; x < kViewWidth; ++x) {
        if (b.Drawing
                .ViewBuffer[64 * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 8)] &
            kPixelMask[static_cast<std::size_t>(x % 8)]) {
          s.insert({x, y});
        }
      }
    }
    return s;
  };
  for (std::uint16_t view : {kViewFront, kViewRear, kViewLeft, kViewRight}) {
    // Needed before each view, or the crosshair drawn for the front view would still be there when
    // the side views are checked.
    b.Drawing.ViewBuffer.fill(0);
    b.BattleState.ViewDirection = view;
    DrawCrosshair(b.Drawing, b.BattleState.ViewDirection);
    if (view == kViewFront || view == kViewRear) {
      EXPECT_EQ(lit(), expected) << view;
      // A point straight ahead projects to (256, 64), so that pixel must stay clear of the sight.
      EXPECT_EQ(lit().count({256, 64}), 0u);
    } else {
      EXPECT_TRUE(lit().empty()) << view;
    }
  }
}

}  // namespace
}  // namespace kestrane
