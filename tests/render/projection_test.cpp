/*
 * Checks the perspective projection, where the column is 256 + 512 * x / z and the row 64 + 256 *
 * y / z; ProjectPoint drops the fraction, while ProjectModelPoints rounds in place.
 */
#include "render/projection.h"

#include <gtest/gtest.h>

#include "render/models.h"

namespace kestrane {
namespace {

TEST(ProjectPoint, TruncatesAndModelPointsRound) {
  const ScreenPoint p = ProjectPoint(100, -50, 1000);
  EXPECT_EQ(p.X, 307);
  EXPECT_EQ(p.Y, 52);
  ModelPointArray points{};
  points[0] = {100, -50, 1000};
  ProjectModelPoints(points, 1);
  EXPECT_EQ(points[0].X, 307);
  EXPECT_EQ(points[0].Y, 51);  // 12.8 rounds to 13
}

// A depth below 40 puts kInvisibleMark in X and leaves Y unprojected, so 5 stays 5. Far columns
// are capped at 32766 to keep them distinct from the mark.
TEST(ProjectModelPoints, RoundsHalvesTowardZeroAndMarksNearPoints) {
  const struct {
    ModelPoint in;
    std::int16_t x, y;
  } cases[] = {
      {{1, 2, 1024}, 256, 64},  // 0.5 and 0.5: halves go toward zero
      {{3, 6, 1024}, 257, 65},  // 1.5 -> 1
      {{-3, -6, 1024}, 255, 63},       {{3, 10, 1000}, 258, 67},  // 1.536 -> 2, 2.56 -> 3
      {{0, 0, 40}, 256, 64},  // the nearest point still projected
      {{5, 5, 39}, kInvisibleMark, 5}, {{5, 5, -200}, kInvisibleMark, 5},
      {{20000, 0, 40}, 32766, 64},  // far off the screen, never the mark
  };
  ModelPointArray points{};
  for (std::size_t i = 0; i < std::size(cases); ++i) points[i] = cases[i].in;
  ProjectModelPoints(points, static_cast<int>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(points[i].X, cases[i].x) << i;
    EXPECT_EQ(points[i].Y, cases[i].y) << i;
  }
}

}  // namespace
}  // namespace kestrane
