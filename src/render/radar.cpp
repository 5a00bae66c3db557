/*
 * Draws radar blips by XOR, so drawing the same blip twice restores what was under it. kOnRadar
 * records that the blip at BlipPos is on screen; flag, stored position and screen have to change
 * together, or an erase would leave stray pixels.
 */
#include "render/radar.h"

#include "platform/pc.h"
#include "render/screen.h"

namespace kestrane {

namespace {

void XorRadarPixel(Pc& pc, int column, int row) {
  if (column < 0 || column >= kRadarColumns || row < 0 || row >= kRadarRows) return;
  const int x = kRadarX + column;
  const std::size_t at = ScreenByte(x, kRadarY + row);
  pc.Poke(at, static_cast<std::uint8_t>(pc.Peek(at) ^ kPixelMask[static_cast<std::size_t>(x % 8)]));
}

}  // namespace

// A z of 8192 scales to 10240, whose high byte is 40. Scaling wraps inputs above 26214 to
// negative.
std::array<std::int8_t, 3> BlipPosition(std::int16_t x, std::int16_t y, std::int16_t z) {
  // 1.25 times in depth and height, in 16-bit arithmetic; then the high bytes.
  const auto scaled = [](std::int16_t v) { return static_cast<std::int16_t>(v + (v >> 2)); };
  const auto high = [](std::int16_t v) { return static_cast<std::int8_t>(v >> 8); };
  return {high(x), high(scaled(y)), high(scaled(z))};
}

// A stem runs from the depth row to the height row, with a crossbar at its tip. Depth 40 puts the
// base 5 rows above centre; height -20 shifts to -3, rounding down, so the stem climbs 3 rows.
void DrawBlip(Pc& pc, std::int8_t bx, std::int8_t by, std::int8_t bz) {
  const int column = kRadarCentreColumn + bx;
  const int base = kRadarCentreRow - (bz >> 3);
  const int s = by >> 3;
  const int step = s >= 0 ? 1 : -1;
  int row = base;
  XorRadarPixel(pc, column, row);
  for (int i = 0; i != s; i += step) {
    row += step;
    XorRadarPixel(pc, column, row);
  }
  XorRadarPixel(pc, column + 1, row);
  XorRadarPixel(pc, column - 1, row);
}

void UpdateBlip(Pc& pc, WorldObject& object, std::int16_t x, std::int16_t y, std::int16_t z) {
  if (object.Behaviour == kDebris) return;
  object.Unseen = 1;
  const auto old = object.BlipPos;
  const auto now = BlipPosition(x, y, z);
  for (std::size_t i = 0; i < 3; ++i) object.BlipPos[i] = static_cast<std::uint8_t>(now[i]);
  // With no blip on screen, this XOR would light pixels instead of clearing them.
  if (object.State & kOnRadar) {
    DrawBlip(pc, static_cast<std::int8_t>(old[0]), static_cast<std::int8_t>(old[1]),
             static_cast<std::int8_t>(old[2]));
  }
  DrawBlip(pc, now[0], now[1], now[2]);
  object.State |= kOnRadar;
}

void EraseBlip(Pc& pc, WorldObject& object) {
  if (!(object.State & kOnRadar)) return;
  DrawBlip(pc, static_cast<std::int8_t>(object.BlipPos[0]),
           static_cast<std::int8_t>(object.BlipPos[1]),
           static_cast<std::int8_t>(object.BlipPos[2]));
  object.State = static_cast<std::uint8_t>(object.State & ~kOnRadar);
}

}  // namespace kestrane
