/*
 * Draws a solid model in stages: it turns a box's corners into camera space, runs the shape's
 * program to derive the vertices, projects them, and fills the triangles of the faces that turn
 * toward the viewer. The stages share the one array ModelPoints, with the corners at 34 to 41 and
 * the projected points from 0 up, so their order matters. Shapes for the table are decoded at
 * compile time, while the overload that takes raw bytes decodes them on each call.
 */
#include "render/models.h"

#include <algorithm>

#include "maths/trig.h"
#include "render/projection.h"
#include "render/screen.h"

namespace kestrane {

// The table is checked and decoded here, once, at compile time.
static_assert(std::all_of(kModelTable.begin(), kModelTable.end(),
                          [](const auto& d) { return IsValidModel(d); }));
constexpr std::array<ModelShape, kModelKinds> kModelShapes = [] {
  std::array<ModelShape, kModelKinds> shapes{};
  for (std::size_t kind = 0; kind < shapes.size(); ++kind)
    shapes[kind] = DecodeModel(kModelTable[kind]);
  return shapes;
}();
// Nothing draws a first edge list: none may hold anything that would be lost.
static_assert(std::all_of(kModelShapes.begin(), kModelShapes.end(),
                          [](const ModelShape& s) { return s.firstEdges.empty(); }));

namespace {

constexpr std::size_t kFirstCorner = 34;
constexpr std::uint8_t kPointBits = 0x3F;

enum Operation : std::uint8_t { kLoad = 0, kStore = 1, kMidpoint = 2, kAdd = 3 };

// Keeps the low 16 bits, so a sum past the range wraps: 40000 becomes -25536.
std::int16_t Narrow(int v) { return static_cast<std::int16_t>(v); }

// The midpoint of two coordinates, rounded toward minus infinity.
std::int16_t Mid(std::int16_t a, std::int16_t b) { return Narrow((a + b) >> 1); }

// `r` carries over from one operation to the next, so repeated midpoints weight the result: load
// 34, midpoint 36 twice, store 0 puts a quarter of point 34 plus three quarters of point 36 into
// point 0. Each halving rounds down on its own, so reordering a program can change its vertices.
void RunProgram(ModelPointArray& points, std::span<const std::uint8_t> program) {
  ModelPoint r{};
  for (const std::uint8_t op : program) {
    ModelPoint& p = points[op & kPointBits];
    switch (op >> 6) {
      case kLoad:
        r = p;
        break;
      case kStore:
        p = r;
        break;
      case kMidpoint:
        r = {Mid(r.X, p.X), Mid(r.Y, p.Y), Mid(r.Z, p.Z)};
        break;
      default:  // kAdd
        r = {Narrow(r.X + p.X), Narrow(r.Y + p.Y), Narrow(r.Z + p.Z)};
        break;
    }
  }
}

// True when the face's test points run clockwise on the screen (y down).
bool FacesViewer(const ModelPoint& p0, const ModelPoint& p1, const ModelPoint& p2) {
  // Right then down, (0,0), (10,0), (10,10), gives -10 * 10 - 0 = -100, so the face is drawn;
  // points in one line give 0 and it is not. The products can pass 32 bits, hence the wide type.
  const std::int64_t d =
      std::int64_t{p0.X - p1.X} * (p2.Y - p1.Y) - std::int64_t{p0.Y - p1.Y} * (p2.X - p1.X);
  return d < 0;
}

bool Visible(const ModelPoint& p) { return p.X != kInvisibleMark; }

}  // namespace

void DrawModel(DrawingRecord& d, RotationRegisters& rot, const ModelShape& shape,
               std::uint16_t pitch, std::uint16_t yaw, std::uint16_t roll, std::int16_t viewX,
               std::int16_t viewY, std::uint16_t viewZ, std::uint16_t playerPitch,
               std::uint16_t viewDirection) {
  ModelPointArray& points = d.ModelPoints;
  SinCos(-roll, rot.RotObjRoll);
  SinCos(yaw, rot.RotObjYaw);
  SinCos(pitch + playerPitch, rot.RotObjPitch);
  if (viewDirection != 0) SinCos(-viewDirection, rot.RotView);

  // Three corner vectors are turned; the other five follow from them.
  const std::int16_t l = shape.l;
  const std::int16_t b = shape.b;
  const std::int16_t h = shape.h;
  ModelPoint c0{l, b, Narrow(-h)};
  ModelPoint c1{l, Narrow(-b), Narrow(-h)};
  Rotate(rot.RotObjRoll, c0.X, c0.Y);
  Rotate(rot.RotObjRoll, c1.X, c1.Y);
  // Roll turns X and Y only, so the corner diagonally across the same end is c0 with both negated
  // and Z kept.
  ModelPoint c2{Narrow(-c0.X), Narrow(-c0.Y), Narrow(-h)};
  for (ModelPoint* c : {&c0, &c1, &c2}) ModelToCamera(rot, c->X, c->Y, c->Z, viewDirection);
  // The fourth corner completes the parallelogram: in box terms (-l,-b,-h) - (l,-b,-h) + (l,b,-h)
  // = (-l,b,-h).
  const ModelPoint c3{Narrow(c2.X - c1.X + c0.X), Narrow(c2.Y - c1.Y + c0.Y),
                      Narrow(c2.Z - c1.Z + c0.Z)};

  const ModelPoint v{viewX, viewY, static_cast<std::int16_t>(viewZ)};
  const auto plus = [&v](const ModelPoint& c) {
    return ModelPoint{Narrow(v.X + c.X), Narrow(v.Y + c.Y), Narrow(v.Z + c.Z)};
  };
  const auto minus = [&v](const ModelPoint& c) {
    return ModelPoint{Narrow(v.X - c.X), Narrow(v.Y - c.Y), Narrow(v.Z - c.Z)};
  };
  // Each vector and its negation reach two corners opposite through the centre, so c0 serves
  // points 34 and 40. The programs rely on this numbering.
  points[kFirstCorner + 0] = plus(c0);
  points[kFirstCorner + 6] = minus(c0);
  points[kFirstCorner + 4] = plus(c1);
  points[kFirstCorner + 2] = minus(c1);
  points[kFirstCorner + 7] = plus(c2);
  points[kFirstCorner + 1] = minus(c2);
  points[kFirstCorner + 3] = plus(c3);
  points[kFirstCorner + 5] = minus(c3);

  // The program has to run before projection: its midpoints are taken in camera space, and the
  // faces below read the same points as screen positions.
  RunProgram(points, shape.program);
  ProjectModelPoints(points, shape.drawn);

  for (const ModelFace& face : shape.Faces()) {
    const ModelPoint& t0 = points[face.test[0]];
    const ModelPoint& t1 = points[face.test[1]];
    const ModelPoint& t2 = points[face.test[2]];
    // A test point too near to project has no screen position: the face is
    // left out.
    if (!Visible(t0) || !Visible(t1) || !Visible(t2) || !FacesViewer(t0, t1, t2)) continue;
    for (const ModelTriangle& triangle : shape.TrianglesOf(face)) {
      const ModelPoint& a = points[triangle.points[0]];
      const ModelPoint& b2 = points[triangle.points[1]];
      const ModelPoint& c = points[triangle.points[2]];
      // Checked for each triangle, as its corners need not be the face's test points.
      if (Visible(a) && Visible(b2) && Visible(c)) {
        d.FillPattern = triangle.pattern;
        FillTriangle(d, a.X, a.Y, b2.X, b2.Y, c.X, c.Y);
      }
    }
  }
}

void DrawModel(DrawingRecord& d, RotationRegisters& rot, std::span<const std::uint8_t> description,
               std::uint16_t pitch, std::uint16_t yaw, std::uint16_t roll, std::int16_t viewX,
               std::int16_t viewY, std::uint16_t viewZ, std::uint16_t playerPitch,
               std::uint16_t viewDirection) {
  // The decoded shape lasts only for this call, but its program still points into `description`,
  // whose bytes must stay alive until the drawing is done.
  DrawModel(d, rot, DecodeModel(description), pitch, yaw, roll, viewX, viewY, viewZ, playerPitch,
            viewDirection);
}

}  // namespace kestrane
