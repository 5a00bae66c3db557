/*
 * Paints the cockpit in two stages: a fixed background, then gauges that are compared with a
 * record of what was last drawn and repainted only where they differ. That record has to be reset
 * whenever the background is repainted, because the repaint wipes the gauges and an unchanged
 * value would otherwise stay missing. The crosshair keeps no such record, so it has to be ORed in
 * again after the view buffer is cleared.
 */
#include "render/panel.h"

#include <algorithm>

#include "platform/pc.h"
#include "render/engine_text.h"
#include "render/screen.h"
#include "state/battle_state.h"

namespace kestrane {

namespace {

constexpr std::uint8_t kLit = 0xFF;
constexpr std::uint8_t kDark = 0x00;
constexpr std::uint8_t kStripes = 0xAA;  // the even columns lit
constexpr std::size_t kScreenMemorySize = 2 * kScreenBankSize;

// Remembered values that no gauge can show.
constexpr std::uint16_t kNeverShown = 128;
constexpr std::uint8_t kNeverShownMissiles = 20;

// Both corners are inclusive, so y 20 to 147 makes 128 rows.
struct Rect {
  int x1, y1, x2, y2;
};
constexpr Rect kMessageArea = {432, 156, 607, 195};
constexpr Rect kRadarBox = {256, 160, 383, 191};
constexpr Rect kViewFrame = {64, 20, 575, 147};
constexpr Rect kGaugePanel = {32, 156, 207, 195};
constexpr Rect kRadarPanel = {232, 156, 407, 195};
constexpr Rect kTitleBox = {160, 3, 479, 11};

struct Bevel {
  Rect inner;
  int thickness;
  std::uint8_t leftBottom, rightTop;
};
constexpr std::array<Bevel, 6> kBevels = {{
    {kViewFrame, 4, kLit, kDark},
    {kMessageArea, 2, kLit, kDark},
    {kRadarBox, 2, kLit, kDark},
    {kGaugePanel, 3, kDark, kLit},
    {kRadarPanel, 3, kDark, kLit},
    {kTitleBox, 3, kDark, kLit},
}};

struct Point {
  int x, y;
};
// The centre and the four edge marks of the radar.
constexpr std::array<Point, 5> kRadarMarks = {
    {{317, 175}, {257, 175}, {382, 175}, {317, 167}, {317, 184}}};

void BlackRect(Pc& pc, const Rect& r) {
  for (int y = r.y1; y <= r.y2; ++y) PanelHLine(pc, y, r.x1, r.x2, kDark);
}

// The four numeric gauges and the missile count, redrawn only when changed.
void UpdateGauges(Pc& pc, const BattleStateRecord& s, PanelMemoryRecord& m) {
  if (s.PlayerSpeed != m.Speed) {
    m.Speed = s.PlayerSpeed;
    // A unit of speed is two pixels wide: speed 10 passes 21 and lights pixels 0 to 21, and 35
    // passes 71, the full bar.
    DrawBar(pc, ScreenByte(kBarX, kSpeedBarY), 2 * s.PlayerSpeed + 1);
  }
  if (s.Shields != m.Shields) {
    m.Shields = s.Shields;
    DrawBar(pc, ScreenByte(kBarX, kShieldBarY), s.Shields);
  }
  if (s.LaserEnergy != m.LaserEnergy) {
    m.LaserEnergy = s.LaserEnergy;
    DrawBar(pc, ScreenByte(kBarX, kLaserBarY), s.LaserEnergy);
  }
  if (s.ViewDirection != m.View) {
    m.View = s.ViewDirection;
    const char* name = ViewName(s.ViewDirection);
    // The names share one length, so a new name covers the old one completely.
    for (std::size_t i = 0; name[i] != 0; ++i) {
      DrawGlyph(pc, static_cast<std::uint8_t>(name[i]), TextPosition(kBarX, kViewNameY) + i);
    }
  }
  if (s.MissilesLeft != m.Missiles) {
    m.Missiles = s.MissilesLeft;
    // Two empty bars clear the eight icon rows and leave the first column lit.
    DrawBar(pc, ScreenByte(kBarX, kMissileRowY), 0);
    DrawBar(pc, ScreenByte(kBarX, kMissileRowY + 4), 0);
    // Icons start one byte in, so eight of them end at pixel 199, the bar's last.
    const int shown = s.MissilesLeft < kMissileIconsShown ? s.MissilesLeft : kMissileIconsShown;
    for (int i = 0; i < shown; ++i) {
      DrawGlyph(pc, kGlyphMissile, TextPosition(kMissileIconX + 8 * i, kMissileRowY));
    }
  }
}

void LightViewPixel(DrawingRecord& d, int x, int y) {
  // No bounds check here: x and y have to lie inside the view, or the OR lands in another row or
  // past the buffer.
  d.ViewBuffer[kViewBytesPerRow * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 8)] |=
      kPixelMask[static_cast<std::size_t>(x % 8)];
}

}  // namespace

void DrawCockpitPanel(Pc& pc) {
  pc.Fill(0, kStripes, kScreenMemorySize);
  BlackRect(pc, kMessageArea);
  BlackRect(pc, kRadarBox);
  // Poke replaces all eight pixels of a byte, so the marks follow the black fill, which would
  // otherwise erase them.
  for (const Point& p : kRadarMarks) {
    pc.Poke(ScreenByte(p.x, p.y), kPixelMask[static_cast<std::size_t>(p.x % 8)]);
  }
  for (const Bevel& b : kBevels) {
    BevelBox(pc, b.inner.x1, b.inner.y1, b.inner.x2, b.inner.y2, b.thickness, b.leftBottom,
             b.rightTop);
  }
}

void DrawBar(Pc& pc, std::size_t position, int v) {
  // Even rows sit in the first bank and odd rows in the second, so these are four consecutive
  // lines only if position lies on an even row.
  const std::array<std::size_t, 4> rows = {position, position + kScreenBankSize,
                                           position + kScreenBytesPerRow,
                                           position + kScreenBankSize + kScreenBytesPerRow};
  // A value its owner let slip out of range still stays inside the bar's bytes.
  v = std::clamp(v, 0, kBarPixels - 1);
  // For v = 20, two bytes are filled and end mask 4 lights pixels 16 to 20. The clamp keeps full
  // at 8 or less, so the poke stays within the ninth byte.
  const std::size_t full = static_cast<std::size_t>(v / 8);
  for (std::size_t row : rows) {
    pc.Fill(row, kDark, kBarBytes);
    pc.Fill(row, kLit, full);
    pc.Poke(row + full, kEndMask[static_cast<std::size_t>(v % 8)]);
  }
}

const char* ViewName(std::uint16_t viewDirection) {
  switch (viewDirection) {
    case kViewFront:
      return "  FRONT  ";
    case kViewRear:
      return "  REAR   ";
    case kViewLeft:
      return "  LEFT   ";
    default:
      return "  RIGHT  ";
  }
}

void ResetPanelMemory(PanelMemoryRecord& m) {
  m = {kNeverShown, kNeverShown, kNeverShown, kNeverShown, kNeverShownMissiles};
}

void UpdatePanel(Pc& pc, const BattleStateRecord& s, PanelMemoryRecord& m) {
  UpdateGauges(pc, s, m);
}

void DrawCrosshair(DrawingRecord& d, std::uint16_t viewDirection) {
  if (viewDirection != kViewFront && viewDirection != kViewRear) return;
  // The strokes mirror about the point between columns 255 and 256 and rows 63 and 64, leaving the
  // centre open.
  for (int y : {58, 59, 60, 67, 68, 69}) {
    LightViewPixel(d, 255, y);
    LightViewPixel(d, 256, y);
  }
  for (int y : {63, 64}) {
    for (int x = 248; x <= 251; ++x) LightViewPixel(d, x, y);
    for (int x = 260; x <= 263; ++x) LightViewPixel(d, x, y);
  }
}

}  // namespace kestrane
