#include "render/projection.h"

#include <algorithm>

#include "maths/divide.h"
#include "render/models.h"

namespace kestrane {

namespace {

// centre +- q as a screen coordinate. Far-off quotients are clamped short of
// the invisible mark so that a visible point never reads as one.
std::int16_t Place(int centre, std::uint32_t q, bool negative) {
  const std::int64_t v = negative ? std::int64_t{centre} - q : std::int64_t{centre} + q;
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, kInvisibleMark - 1));
}

// The quotient of scale x |v| / z, rounded to nearest with an exact half
// toward zero.
std::uint32_t RoundedQuotient(std::uint32_t dividend, std::uint16_t z) {
  const std::uint16_t q = DivideUnsigned(dividend, z);
  const std::uint32_t product = std::uint32_t{q} * z;
  if (product > dividend || dividend - product >= z) return q;  // saturated: nothing to round
  return 2 * (dividend - product) > z ? std::uint32_t{q} + 1 : q;
}

}  // namespace

ScreenPoint ProjectPoint(std::int16_t x, std::int16_t y, std::uint16_t z) {
  const std::uint16_t qx = DivideUnsigned(kHorizontalScale * std::uint32_t{Magnitude(x)}, z);
  const std::uint16_t qy = DivideUnsigned(kVerticalScale * std::uint32_t{Magnitude(y)}, z);
  return {Place(kScreenCentreX, qx, x < 0), Place(kScreenCentreY, qy, y < 0)};
}

void ProjectModelPoints(ModelPointArray& points, int n) {
  for (int k = 0; k < n; ++k) {
    ModelPoint& p = points[static_cast<std::size_t>(k)];
    if (p.Z < kPointNearLimit) {
      p.X = kInvisibleMark;
      continue;
    }
    const auto z = static_cast<std::uint16_t>(p.Z);
    const std::uint32_t qx = RoundedQuotient(kHorizontalScale * std::uint32_t{Magnitude(p.X)}, z);
    const std::uint32_t qy = RoundedQuotient(kVerticalScale * std::uint32_t{Magnitude(p.Y)}, z);
    p = {Place(kScreenCentreX, qx, p.X < 0), Place(kScreenCentreY, qy, p.Y < 0), p.Z};
  }
}

}  // namespace kestrane
