#include "maths/trig.h"

#include "maths/divide.h"

namespace kestrane {

namespace {

constexpr int kAngleMask = 2047;

// One product scaled to 1/16384, halves toward plus infinity.
constexpr std::int32_t Scale(std::int32_t u, std::int32_t v) { return (u * v + 8192) >> 14; }

// The input as the turn sees it: doubled inside 16 bits, so its low 15 bits
// taken as a signed value.
constexpr std::int32_t Wrap15(std::int16_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v) << 1) >> 1;
}

}  // namespace

RotationRegister SinCos(int angle, RotationRegister& reg) {
  reg.Sine = kSineTable[static_cast<std::size_t>(angle & kAngleMask)];
  reg.Cosine = kSineTable[static_cast<std::size_t>((angle + 512) & kAngleMask)];
  return reg;
}

void Rotate(const RotationRegister& reg, std::int16_t& a, std::int16_t& b) {
  const std::int32_t u = Wrap15(a);
  const std::int32_t v = Wrap15(b);
  a = static_cast<std::int16_t>(Scale(u, reg.Cosine) - Scale(v, reg.Sine));
  b = static_cast<std::int16_t>(Scale(u, reg.Sine) + Scale(v, reg.Cosine));
}

void ToCamera(const RotationRegisters& rot, std::int16_t& x, std::int16_t& y, std::int16_t& z) {
  Rotate(rot.RotCamPitch, y, z);
  Rotate(rot.RotCamYaw, x, z);
  Rotate(rot.RotCamRoll, x, y);
}

void ModelToCamera(const RotationRegisters& rot, std::int16_t& x, std::int16_t& y, std::int16_t& z,
                   std::uint16_t viewDirection) {
  Rotate(rot.RotObjYaw, x, z);
  Rotate(rot.RotObjPitch, y, z);
  Rotate(rot.RotCamYaw, x, z);
  Rotate(rot.RotCamRoll, x, y);
  if (viewDirection != 0) Rotate(rot.RotView, x, z);
}

namespace {

// The tangent index 0..256 of s / l for 0 <= s <= l.
int ArcTanCore(std::uint32_t s, std::uint32_t l) {
  const std::uint16_t q = DivideUnsigned(s * 32768u, static_cast<std::uint16_t>(l));
  if (q >= 32767) return 256;
  int lo = 0, hi = 255, mid = 0;
  for (int i = 0; i < 9; ++i) {
    mid = (lo + hi) / 2;
    const std::uint16_t entry = kTangentTable[static_cast<std::size_t>(mid)];
    if (entry == q) break;
    if (entry < q) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return mid;
}

// The angle in the first quadrant from the a axis toward the b axis.
int FirstQuadrant(std::uint32_t a, std::uint32_t b) {
  return b >= a ? 512 - ArcTanCore(a, b) : ArcTanCore(b, a);
}

}  // namespace

std::uint16_t ArcTan2(std::int16_t a, std::int16_t b) {
  // Magnitudes as unsigned words (the negation of -32768 is 32768).
  const std::uint32_t ma =
      a < 0 ? static_cast<std::uint32_t>(-std::int32_t{a}) : static_cast<std::uint32_t>(a);
  const std::uint32_t mb =
      b < 0 ? static_cast<std::uint32_t>(-std::int32_t{b}) : static_cast<std::uint32_t>(b);
  const int f = FirstQuadrant(ma, mb);
  int angle;
  if (a >= 0 && b >= 0) {
    angle = 512 - f;
  } else if (a < 0 && b >= 0) {
    angle = f - 512;
  } else if (a >= 0) {
    angle = f + 512;
  } else {
    angle = -f - 512;
  }
  return static_cast<std::uint16_t>(angle & kAngleMask);
}

}  // namespace kestrane
