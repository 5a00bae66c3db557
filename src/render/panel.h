#pragma once
// The cockpit around the view window: the fixed panel painted once before a
// battle, the gauges redrawn when their values change, the XOR-drawn 3D radar
// and the crosshair. All but the crosshair write straight into screen memory.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrane {

class Pc;

// --- Fixed panel ---
// Paints the striped background, the black message and radar areas, the radar
// marks and the six bevelled frames.
void DrawCockpitPanel(Pc& pc);

// --- Gauges ---
// Bars are 72 pixels (9 bytes) wide from x 128 and four rows high.
constexpr int kBarX = 128;
constexpr std::size_t kBarBytes = 9;
constexpr int kBarPixels = 72;
constexpr int kSpeedBarY = 158;
constexpr int kShieldBarY = 164;
constexpr int kLaserBarY = 170;
constexpr int kViewNameY = 176;
constexpr int kMissileRowY = 186;
constexpr int kMissileIconX = 136;
// The icons that fit in the gauge beside its first lit column.
constexpr int kMissileIconsShown = 8;

// Lights pixels 0..v of the bar whose first byte is `position` (an even row)
// and darkens the rest of its 72, in four rows. Values outside 0..71 are
// drawn as the nearest end.
void DrawBar(Pc& pc, std::size_t position, int v);

// The view's name on the panel, nine characters.
const char* ViewName(std::uint16_t viewDirection);

// The values the gauges show now; each is redrawn only when it changes.
struct PanelMemoryRecord {
  std::uint16_t Speed;
  std::uint16_t Shields;
  std::uint16_t LaserEnergy;
  std::uint16_t View;
  std::uint8_t Missiles;
};
extern PanelMemoryRecord PanelMemory;

// Battle set-up: values that never occur, so the first frame draws every gauge.
void ResetPanelMemory();

// Frame step 1: the shield and laser regeneration, then the gauges whose
// values changed.
void UpdatePanel(Pc& pc);

// --- Radar ---
// RadarBox: 128 columns by 32 rows at screen (256, 160); the pilot sits at
// column 61, row 15. UpdateBlip and EraseBlip are in render/radar.h.
constexpr int kRadarX = 256;
constexpr int kRadarY = 160;
constexpr int kRadarColumns = 128;
constexpr int kRadarRows = 32;
constexpr int kRadarCentreColumn = 61;
constexpr int kRadarCentreRow = 15;

// A blip's radar position from an object's front-view camera coordinates.
std::array<std::int8_t, 3> BlipPosition(std::int16_t x, std::int16_t y, std::int16_t z);

// XORs a blip (stalk and head) into the radar; drawing it twice removes it.
// Pixels that would fall outside RadarBox are left out.
void DrawBlip(Pc& pc, std::int8_t bx, std::int8_t by, std::int8_t bz);

// --- Crosshair ---
// ORs the crosshair into ViewBuffer in the front and rear views.
void DrawCrosshair();

}  // namespace kestrane
