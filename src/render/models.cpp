#include "render/models.h"

#include "maths/trig.h"
#include "render/projection.h"
#include "render/screen.h"

namespace kestrane {

static_assert([] {
  for (const auto& description : ModelTable) {
    if (!IsValidModel(description)) return false;
  }
  return true;
}());

namespace {

constexpr std::size_t kFirstCorner = 34;
constexpr std::uint8_t kPointBits = 0x3F;

enum Operation : std::uint8_t { kLoad = 0, kStore = 1, kMidpoint = 2, kAdd = 3 };

std::int16_t Narrow(int v) { return static_cast<std::int16_t>(v); }

// The midpoint of two coordinates, rounded toward minus infinity.
std::int16_t Mid(std::int16_t a, std::int16_t b) { return Narrow((a + b) >> 1); }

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
  const std::int64_t d = std::int64_t{p0.X - p1.X} * (p2.Y - p1.Y) -
                         std::int64_t{p0.Y - p1.Y} * (p2.X - p1.X);
  return d < 0;
}

bool Visible(const ModelPoint& p) { return p.X != kInvisibleMark; }

}  // namespace

void DrawModel(DrawingRecord& d, RotationRegisters& rot, std::span<const std::uint8_t> description,
               std::uint16_t pitch, std::uint16_t yaw, std::uint16_t roll, std::int16_t viewX,
               std::int16_t viewY, std::uint16_t viewZ, std::uint16_t playerPitch,
               std::uint16_t viewDirection) {
  ModelPointArray& points = d.ModelPoints;
  SinCos(-roll, rot.RotObjRoll);
  SinCos(yaw, rot.RotObjYaw);
  SinCos(pitch + playerPitch, rot.RotObjPitch);
  if (viewDirection != 0) SinCos(-viewDirection, rot.RotView);

  // Three corner vectors are turned; the other five follow from them.
  const std::int16_t l = description[2];
  const std::int16_t b = description[3];
  const std::int16_t h = description[4];
  ModelPoint c0{l, b, Narrow(-h)};
  ModelPoint c1{l, Narrow(-b), Narrow(-h)};
  Rotate(rot.RotObjRoll, c0.X, c0.Y);
  Rotate(rot.RotObjRoll, c1.X, c1.Y);
  ModelPoint c2{Narrow(-c0.X), Narrow(-c0.Y), Narrow(-h)};
  for (ModelPoint* c : {&c0, &c1, &c2}) ModelToCamera(rot, c->X, c->Y, c->Z, viewDirection);
  const ModelPoint c3{Narrow(c2.X - c1.X + c0.X), Narrow(c2.Y - c1.Y + c0.Y),
                      Narrow(c2.Z - c1.Z + c0.Z)};

  const ModelPoint v{viewX, viewY, static_cast<std::int16_t>(viewZ)};
  const auto plus = [&v](const ModelPoint& c) {
    return ModelPoint{Narrow(v.X + c.X), Narrow(v.Y + c.Y), Narrow(v.Z + c.Z)};
  };
  const auto minus = [&v](const ModelPoint& c) {
    return ModelPoint{Narrow(v.X - c.X), Narrow(v.Y - c.Y), Narrow(v.Z - c.Z)};
  };
  points[kFirstCorner + 0] = plus(c0);
  points[kFirstCorner + 6] = minus(c0);
  points[kFirstCorner + 4] = plus(c1);
  points[kFirstCorner + 2] = minus(c1);
  points[kFirstCorner + 7] = plus(c2);
  points[kFirstCorner + 1] = minus(c2);
  points[kFirstCorner + 3] = plus(c3);
  points[kFirstCorner + 5] = minus(c3);

  std::size_t i = 6;
  RunProgram(points, description.subspan(i, description[5]));
  i += description[5];
  const int drawn = description[i++];
  ProjectModelPoints(points, drawn);
  i += 1 + 2 * std::size_t{description[i]};  // first edge list
  i += 1 + 2 * std::size_t{description[i]};  // second edge list

  const int faces = description[i++];
  for (int f = 0; f < faces; ++f) {
    const ModelPoint& t0 = points[description[i] / 4];
    const ModelPoint& t1 = points[description[i + 1] / 4];
    const ModelPoint& t2 = points[description[i + 2] / 4];
    const std::size_t end = i + 4 + description[i + 3];
    i += 4;
    // A test point too near to project has no screen position: the face is
    // left out.
    if (!Visible(t0) || !Visible(t1) || !Visible(t2) || !FacesViewer(t0, t1, t2)) {
      i = end;
      continue;
    }
    while (i < end) {
      if ((description[i] & 0x80) == 0) {  // an edge reference
        ++i;
        continue;
      }
      const ModelPoint& a = points[description[i + 1] / 2];
      const ModelPoint& b2 = points[description[i + 2] / 2];
      const ModelPoint& c = points[description[i + 3] / 2];
      if (Visible(a) && Visible(b2) && Visible(c)) {
        d.FillPattern = ShadeTable[description[i] & 0x7F];
        FillTriangle(d, a.X, a.Y, b2.X, b2.Y, c.X, c.Y);
      }
      i += 4;
    }
  }
}

}  // namespace kestrane
