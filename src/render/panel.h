#pragma once
// The cockpit around the view window: the fixed panel painted once before a
// battle, the gauges redrawn when their values change, and the crosshair. All
// but the crosshair write straight into screen memory. The radar inside the
// panel is render/radar.h.
#include <array>
#include <cstddef>
#include <cstdint>

#include "state/battle_state.h"
#include "state/drawing.h"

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

// Battle set-up: values that never occur, so the first frame draws every gauge.
void ResetPanelMemory(PanelMemoryRecord& m);

// Once a frame: the gauges whose values changed.
void UpdatePanel(Pc& pc, const BattleStateRecord& s, PanelMemoryRecord& m);

// --- Crosshair ---
// ORs the crosshair into ViewBuffer in the front and rear views.
void DrawCrosshair(DrawingRecord& d, std::uint16_t viewDirection);

}  // namespace kestrane
