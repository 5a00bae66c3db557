#pragma once
// The two perspective projections from camera space onto ViewBuffer.
#include <cstdint>

#include "state/drawing.h"

namespace kestrane {

// Model points nearer than this are not projected.
constexpr int kPointNearLimit = 40;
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

// Replaces working points 0..n-1 by their screen positions, quotients rounded
// (exact halves toward zero); a point with z below kPointNearLimit gets the
// invisible mark instead.
void ProjectModelPoints(ModelPointArray& points, int n);

}  // namespace kestrane
