/*
 * Checks the byte descriptions of the models and how DrawModel turns them into points and filled
 * triangles. The first tests walk the model table and give IsValidModel small descriptions just
 * inside or just outside its limits. The DrawModel tests run a description with a zero camera
 * rotation and inspect the drawing record, ModelPoints for the geometry and ViewBuffer for the
 * pixels. That record keeps its points and pixels between calls, so a test that compares several
 * pictures empties the buffer in between.
 */
#include "render/models.h"

#include <gtest/gtest.h>

#include <vector>

#include "maths/trig.h"
#include "render/scene.h"
#include "render/screen.h"

namespace kestrane {
namespace {

// Expected header values and counts of one model; ops is the length of its program in bytes.
struct Shape {
  int l, b, h, ops, points, faces, triangles;
};

// Counts the triangle items of a description.
int Triangles(std::span<const std::uint8_t> d) {
  // After 6 header bytes come d[5] program bytes, a point count, two lists with 2 bytes an entry,
  // and the faces. For `good` in the test below, d[5] is 1, so i starts at 8, both lists are empty
  // and d[10] gives 1 face.
  std::size_t i = 6 + d[5] + 1;
  i += 1 + 2 * std::size_t{d[i]};
  i += 1 + 2 * std::size_t{d[i]};
  const int faces = d[i++];
  int triangles = 0;
  for (int f = 0; f < faces; ++f) {
    // A face is three test points and a length byte, then that many bytes of items. In `good` it
    // starts at 11 with length 4, so its items run from 15 up to 19.
    const std::size_t end = i + 4 + d[i + 3];
    for (i += 4; i < end;) {
      // An item with the high bit set is a shade followed by three points; anything else is
      // skipped as a single byte.
      if (d[i] & 0x80) {
        ++triangles;
        i += 4;
      } else {
        ++i;
      }
    }
  }
  return triangles;
}

TEST(ModelTable, HoldsTheShapesOfEveryKind) {
  const Shape shapes[] = {{50, 50, 50, 40, 9, 14, 14},   {30, 35, 20, 34, 7, 10, 10},
                          {50, 15, 60, 180, 37, 14, 28}, {30, 30, 30, 14, 4, 4, 4},
                          {30, 30, 30, 14, 4, 2, 4},     {15, 15, 50, 64, 17, 9, 26},
                          {70, 70, 20, 91, 20, 10, 28},  {70, 15, 70, 149, 28, 13, 24}};
  for (int kind = 0; kind < 8; ++kind) {
    const auto d = kModelTable[static_cast<std::size_t>(kind)];
    const Shape& s = shapes[kind];
    EXPECT_EQ(d[0] | d[1] << 8, 14218) << kind;
    EXPECT_EQ(d[2], s.l) << kind;
    EXPECT_EQ(d[3], s.b) << kind;
    EXPECT_EQ(d[4], s.h) << kind;
    EXPECT_EQ(d[5], s.ops) << kind;
    EXPECT_EQ(d[6 + s.ops], s.points) << kind;
    // This is the face count only because both lists are empty here and take one byte each.
    EXPECT_EQ(d[6 + s.ops + 3], s.faces) << kind;
    EXPECT_EQ(Triangles(d), s.triangles) << kind;
    EXPECT_EQ(d[6] >> 6, 0) << "kind " << kind << " must begin with a load";
  }
  for (const auto& d : kModelTable) EXPECT_TRUE(IsValidModel(d));
}

TEST(IsValidModel, RejectsDescriptionsThatReachPastThemselves) {
  const std::vector<std::uint8_t> good = {0x8A, 0x37, 1, 1, 1, 1,    0x22, 3, 0, 0,
                                          1,    0,    4, 8, 4, 0x82, 0,    2, 4};
  EXPECT_TRUE(IsValidModel(good));
  auto shortened = good;
  shortened.pop_back();
  // The face still claims four item bytes, but three are left.
  EXPECT_FALSE(IsValidModel(shortened));
  auto farPoint = good;
  farPoint[18] = 6;  // point 3 of 3 projected
  EXPECT_FALSE(IsValidModel(farPoint));
  auto badShade = good;
  badShade[15] = 0x83;
  EXPECT_FALSE(IsValidModel(badShade));
  auto longer = good;
  // A description has to end exactly where its last face does, so even one extra byte is refused.
  longer.push_back(0);
  EXPECT_FALSE(IsValidModel(longer));
}

// A decoded shape has room for a fixed number of faces and triangles; a
// description with more is not drawn but refused.
TEST(IsValidModel, RefusesMoreFacesOrTrianglesThanAShapeHolds) {
  using namespace model_detail;
  // Each triangle takes 4 bytes and the face's length is a single byte, so trianglesEach must not
  // exceed 63.
  const auto withFaces = [](std::size_t faces, std::size_t trianglesEach) {
    std::vector<std::uint8_t> d = {
        0x8A, 0x37, 1, 1, 1, 1, L(34), 3, 0, 0, static_cast<std::uint8_t>(faces)};
    for (std::size_t f = 0; f < faces; ++f) {
      d.insert(d.end(), {T(0), T(1), T(2), static_cast<std::uint8_t>(4 * trianglesEach)});
      for (std::size_t t = 0; t < trianglesEach; ++t)
        d.insert(d.end(), {Shade(1), P(0), P(1), P(2)});
    }
    return d;
  };
  // Integer division keeps the total within kMaxModelTriangles, so this case reaches the face
  // limit without breaking the other one.
  EXPECT_TRUE(IsValidModel(withFaces(kMaxModelFaces, kMaxModelTriangles / kMaxModelFaces)));
  EXPECT_FALSE(IsValidModel(withFaces(kMaxModelFaces + 1, 0)));
  EXPECT_TRUE(IsValidModel(withFaces(1, kMaxModelTriangles)));
  EXPECT_FALSE(IsValidModel(withFaces(1, kMaxModelTriangles + 1)));
}

class DrawModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Zero angles make the camera rotation the identity, so at yaw 0 the expected coordinates can
    // be worked out by hand.
    SinCos(0, rot.RotCamPitch);
    SinCos(0, rot.RotCamYaw);
    SinCos(0, rot.RotCamRoll);
  }
  void Draw(std::span<const std::uint8_t> d, std::uint16_t yaw, std::int16_t z) {
    DrawModel(drawing, rot, d, 0, yaw, 0, 0, 0, static_cast<std::uint16_t>(z), 0, 0);
  }
  int LitCount() const {
    int n = 0;
    for (std::uint8_t b : drawing.ViewBuffer) n += __builtin_popcount(b);
    return n;
  }

  DrawingRecord drawing;
  RotationRegisters rot{};
};

// A box of half-extent 100 whose four front corners become points 0..3
// (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left on the screen),
// followed by the given faces.
std::vector<std::uint8_t> FrontSquare(std::uint8_t faceCount,
                                      std::initializer_list<std::uint8_t> faces) {
  using namespace model_detail;
  // The program loads corners 41, 38, 34 and 37 and stores them as points 0 to 3. The 4 after it
  // has those points projected, and the two zeros are empty lists.
  std::vector<std::uint8_t> d = {0x8A, 0x37,  100,  100,   100,  8, L(41), S(0), L(38),
                                 S(1), L(34), S(2), L(37), S(3), 4, 0,     0,    faceCount};
  for (std::uint8_t byte : faces) d.push_back(byte);
  return d;
}

TEST_F(DrawModelTest, CornersAndProgramPointsInCameraSpace) {
  // Kind 3's program without projection or faces.
  const auto kind3 = kModelTable[3];
  // Keeps kind 3's header and program but asks for no projected points, so ModelPoints still holds
  // camera coordinates after the draw.
  std::vector<std::uint8_t> d(kind3.begin(), kind3.begin() + 6 + kind3[5]);
  d.insert(d.end(), {0, 0, 0, 0});
  ASSERT_TRUE(IsValidModel(d));
  Draw(d, 0, 1000);
  const struct {
    int point, x, y, z;
  } expected[] = {{0, -30, -30, 970},   {1, 30, 30, 1030},  {34, 30, 30, 970},  {35, 30, 30, 1030},
                  {36, -30, 30, 1030},  {37, -30, 30, 970}, {38, 30, -30, 970}, {39, 30, -30, 1030},
                  {40, -30, -30, 1030}, {41, -30, -30, 970}};
  for (const auto& e : expected) {
    const ModelPoint& p = drawing.ModelPoints[static_cast<std::size_t>(e.point)];
    EXPECT_EQ(p.X, e.x) << e.point;
    EXPECT_EQ(p.Y, e.y) << e.point;
    EXPECT_EQ(p.Z, e.z) << e.point;
  }
}

TEST_F(DrawModelTest, ProgramsReadPointsLeftByThePreviousModel) {
  using namespace model_detail;
  // No operation here writes points 50 and 51, so the program must find these values. M(51) takes
  // the midpoint with the loaded point 50: x is (-3 + 0) / 2 = -1.5, stored as -2.
  drawing.ModelPoints[50] = {-3, 5, 7};
  drawing.ModelPoints[51] = {0, 0, 0};
  const std::vector<std::uint8_t> d = {0x8A, 0x37, 1, 1, 1, 3, L(50), M(51), S(0), 0, 0, 0, 0};
  Draw(d, 0, 1000);
  // Midpoints round toward minus infinity.
  EXPECT_EQ(drawing.ModelPoints[0].X, -2);
  EXPECT_EQ(drawing.ModelPoints[0].Y, 2);
  EXPECT_EQ(drawing.ModelPoints[0].Z, 3);
}

TEST_F(DrawModelTest, OnlyClockwiseFacesAreDrawn) {
  using namespace model_detail;
  // Face [0 1 2] runs clockwise on the screen (drawn white); [2 1 0] the
  // other way (its grey triangle is not drawn).
  const auto d = FrontSquare(2, {T(0), T(1), T(2), 4, Shade(2), P(0), P(1), P(2),  //
                                 T(2), T(1), T(0), 4, Shade(1), P(0), P(2), P(3)});
  ASSERT_TRUE(IsValidModel(d));
  Draw(d, 0, 1000);
  // 41 -> (199, 36), 38 -> (313, 36), 34 -> (313, 92), 37 -> (199, 92).
  EXPECT_EQ(drawing.ModelPoints[0].X, 199);
  EXPECT_EQ(drawing.ModelPoints[0].Y, 36);
  EXPECT_EQ(drawing.ModelPoints[2].X, 313);
  EXPECT_EQ(drawing.ModelPoints[2].Y, 92);
  // The swap takes out DrawModel's pixels and leaves an empty buffer, where the white triangle is
  // filled by hand. The grey one covers the other half of the square, so drawing it would make the
  // buffers differ.
  ViewBufferType expected{};
  expected.swap(drawing.ViewBuffer);
  drawing.FillPattern = 0xFF;
  FillTriangle(drawing, 199, 36, 313, 36, 313, 92);
  EXPECT_EQ(expected, drawing.ViewBuffer);
  EXPECT_EQ(drawing.FillPattern, 0xFF);
}

TEST_F(DrawModelTest, EdgeOnFacesAreNotDrawn) {
  using namespace model_detail;
  // Test points on one screen line (D = 0).
  const auto d = FrontSquare(1, {T(0), T(1), T(1), 4, Shade(2), P(0), P(1), P(2)});
  // Using point 1 twice leaves the test triangle without area, while the triangle to be drawn, 0 1
  // 2, has some. The blank screen therefore comes from the face test.
  Draw(d, 0, 1000);
  EXPECT_EQ(LitCount(), 0);
}

TEST_F(DrawModelTest, TheSquarePlateShowsOneShadeFromEachSide) {
  const auto plate = kModelTable[4];
  Draw(plate, 256, 1000);
  const int front = LitCount();
  EXPECT_GT(front, 0);
  // Its plate lies in the plane x = -z of the model, so the two faces' shades
  // differ: solid white from one side, striped from the other.
  std::array<bool, 2> shades{};
  // A full turn is 2048, so 1280 is 256 plus half a turn and shows the plate's other side.
  for (int yaw : {256, 1280}) {
    drawing.ViewBuffer.fill(0);
    Draw(plate, static_cast<std::uint16_t>(yaw), 1000);
    bool striped = true;
    // Striped means that no byte has a bit of 0xAA lit, as solid white would have. An empty buffer
    // passes as well, which is why the lit pixels are counted too.
    for (std::uint8_t b : drawing.ViewBuffer) striped = striped && (b & 0xAA) == 0;
    shades[yaw == 256 ? 0 : 1] = striped;
    EXPECT_GT(LitCount(), 0) << yaw;
  }
  EXPECT_NE(shades[0], shades[1]);
  // Edge-on (turned a further eighth), neither face is drawn.
  drawing.ViewBuffer.fill(0);
  Draw(plate, 1792, 1000);
  EXPECT_EQ(LitCount(), 0);
}

TEST_F(DrawModelTest, TrianglesWithAPointTooNearAreLeftOut) {
  using namespace model_detail;
  // Centre at z = 130: the front corners are at z = 30, the back ones at 230.
  // Points 0..2 are back corners, point 3 a front corner.
  const std::vector<std::uint8_t> d = {0x8A,  0x37, 100,      100,  100,   8,    L(40),    S(0),
                                       L(39), S(1), L(35),    S(2), L(34), S(3), 4,        0,
                                       0,     1,    T(0),     T(1), T(2),  8,    Shade(2), P(0),
                                       P(1),  P(2), Shade(1), P(0), P(1),  P(3)};
  ASSERT_TRUE(IsValidModel(d));
  Draw(d, 0, 130);
  // Point 3, at z = 30, is marked instead of projected. The triangle that uses it is skipped,
  // while the other one of the same face is still drawn.
  EXPECT_EQ(drawing.ModelPoints[3].X, kInvisibleMark);
  const ModelPoint a = drawing.ModelPoints[0], b = drawing.ModelPoints[1],
                   c = drawing.ModelPoints[2];
  ViewBufferType drawn{};
  drawn.swap(drawing.ViewBuffer);
  drawing.FillPattern = 0xFF;
  FillTriangle(drawing, a.X, a.Y, b.X, b.Y, c.X, c.Y);
  EXPECT_EQ(drawn, drawing.ViewBuffer);
}

TEST_F(DrawModelTest, EveryKindDrawsFromEveryDirection) {
  for (int kind = 0; kind < 8; ++kind) {
    // Steps of 128 give 16 directions for each kind, and one lit pixel is enough to pass.
    for (std::uint16_t yaw = 0; yaw < 2048; yaw += 128) {
      drawing.ViewBuffer.fill(0);
      DrawModel(drawing, rot, kModelTable[static_cast<std::size_t>(kind)], 300, yaw, 100, 0, 0, 600,
                0, 0);
      EXPECT_GT(LitCount(), 0) << "kind " << kind << " yaw " << yaw;
    }
  }
}

}  // namespace
}  // namespace kestrane
