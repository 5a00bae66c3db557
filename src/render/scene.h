#pragma once
// The per-frame scene pass: which objects are in range and in view, their
// camera positions and radar blips, and drawing them far to near as dots or
// solid models. Also the two perspective projections.
#include <cstdint>

#include "platform/pc.h"

namespace kestrane {

// An object is drawn only when each of |x|, |y|, |z| is below this...
constexpr int RangeLimit = 14000;
// ...and the sum of the high words of x*x, y*y and z*z is below this.
constexpr int RangeSquares = 2990;
// Objects nearer than this camera depth are not drawn.
constexpr int NearLimit = 120;
// Model points nearer than this are not projected.
constexpr int PointNearLimit = 40;
// The line of sight in ViewBuffer, and pixels per unit of x / z and y / z.
constexpr int kScreenCentreX = 256;
constexpr int kScreenCentreY = 64;
constexpr int kHorizontalScale = 512;
constexpr int kVerticalScale = 256;

struct ScreenPoint {
  std::int16_t X, Y;
};

// The perspective projection of one camera-space point (z > 0), quotients
// truncated toward zero. A quotient beyond 16 bits saturates to 32767.
ScreenPoint ProjectPoint(std::int16_t x, std::int16_t y, std::uint16_t z);

// Replaces ModelPoints 0..n-1 by their screen positions, quotients rounded
// (exact halves toward zero); a point with z below PointNearLimit gets the
// invisible mark instead.
void ProjectModelPoints(int n);

// The frame's scene: walks ObjectTable with the player's angles and the view
// (0 front, 512 left, 1024 rear, 1536 right), updates each object's range,
// view and radar state, and draws the visible ones into ViewBuffer.
void ScenePass(Pc& pc, std::uint16_t playerPitch, std::uint16_t playerYaw, std::uint16_t playerRoll,
               std::uint16_t viewDirection);

}  // namespace kestrane
