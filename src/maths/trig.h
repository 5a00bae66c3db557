#pragma once
// Integer trigonometry and the fixed-point plane turns of the 3D pipeline.
//
// Angles are 16-bit words of which the low 11 bits count: 2048 units a turn.
// Sines and cosines are signed fractions with 16384 = 1.0; tangents unsigned
// with 32768 = 1.0. Camera axes: x right, y down, z forward.
#include <array>
#include <cstdint>

namespace kestrane {

namespace trig_detail {

inline constexpr double kPi = 3.14159265358979323846264338327950288;

// sin(x) for |x| <= pi/2 by its Taylor series (exact enough to round the
// tables: every entry lies well away from a half once the listed exceptions
// are taken out).
constexpr double Sine(double x) {
  double term = x;
  double sum = x;
  for (int k = 1; k < 30; ++k) {
    term *= -x * x / ((2.0 * k) * (2.0 * k + 1.0));
    sum += term;
  }
  return sum;
}

constexpr double Cosine(double x) {
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k < 30; ++k) {
    term *= -x * x / ((2.0 * k - 1.0) * (2.0 * k));
    sum += term;
  }
  return sum;
}

// Nearest integer, halves away from zero.
constexpr int RoundHalfAway(double v) {
  // std::lround is not constexpr; the sign is taken apart first.
  // NOLINTNEXTLINE(bugprone-incorrect-roundings)
  return v < 0 ? -static_cast<int>(-v + 0.5) : static_cast<int>(v + 0.5);
}

constexpr std::array<std::int16_t, 2048> MakeSineTable() {
  std::array<std::int16_t, 2048> table{};
  for (int i = 0; i <= 512; ++i) {
    const auto v = static_cast<std::int16_t>(RoundHalfAway(16384.0 * Sine(2.0 * kPi * i / 2048.0)));
    table[static_cast<std::size_t>(i)] = v;         // first quadrant
    table[static_cast<std::size_t>(1024 - i)] = v;  // second, by symmetry
    table[static_cast<std::size_t>((1024 + i) % 2048)] = static_cast<std::int16_t>(-v);
    table[static_cast<std::size_t>((2048 - i) % 2048)] = static_cast<std::int16_t>(-v);
  }
  // Entries within 0.004 of a half, stored one step off the nearest value.
  table[814] = 9840;
  table[969] = 2751;
  table[1010] = 703;
  table[1838] = -9840;
  table[1993] = -2751;
  table[2034] = -703;
  table[2029] = -954;
  table[1308] = -12536;
  table[1764] = -12536;
  table[1174] = -7277;
  table[1175] = -7322;
  return table;
}

constexpr std::array<std::uint16_t, 256> MakeTangentTable() {
  std::array<std::uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const double x = kPi / 4.0 * i / 256.0;
    table[static_cast<std::size_t>(i)] =
        static_cast<std::uint16_t>(RoundHalfAway(32768.0 * Sine(x) / Cosine(x)));
  }
  table[137] = 14645;
  table[182] = 20469;
  return table;
}

}  // namespace trig_detail

// Entry i: 16384 x sin(2 pi i / 2048). The cosine of a is entry (a + 512) mod 2048.
inline constexpr std::array<std::int16_t, 2048> kSineTable = trig_detail::MakeSineTable();
// Entry i: 32768 x tan(45 deg x i / 256); read only by ArcTan2.
inline constexpr std::array<std::uint16_t, 256> kTangentTable = trig_detail::MakeTangentTable();

// A (sine, cosine) pair.
struct RotationRegister {
  std::int16_t Sine;
  std::int16_t Cosine;
};

// The nine rotation registers. They keep their values between uses: whoever
// turns with a register it did not fill gets what the last filler left (the
// spawn position turns with the work registers' last motion).
struct RotationRegisters {
  RotationRegister RotCamPitch;  // PlayerPitch, turns (y, z)
  RotationRegister RotCamYaw;    // PlayerYaw, turns (x, z)
  RotationRegister RotCamRoll;   // PlayerRoll, turns (x, y)
  RotationRegister RotObjRoll;   // minus the drawn object's Roll, (x, y)
  RotationRegister RotObjYaw;    // the drawn object's Yaw, (x, z)
  RotationRegister RotObjPitch;  // the object's Pitch plus PlayerPitch, (y, z)
  RotationRegister RotWorkA;     // free for motion, controls and weapons
  RotationRegister RotWorkB;
  RotationRegister RotView;  // minus ViewDirection, (x, z)
};

// Fills `reg` with the sine and cosine of `angle` (low 11 bits used) and
// returns the pair.
RotationRegister SinCos(int angle, RotationRegister& reg);

// Turns (a, b) in place: (a cos - b sin, a sin + b cos), each of the four
// products rounded separately (halves up) to 1/16384. Each input is first
// taken modulo 32768 into -16384..16383. A positive angle turns the first axis
// toward the second.
void Rotate(const RotationRegister& reg, std::int16_t& a, std::int16_t& b);

// Turns a player-relative vector (length below 14,000) into camera axes for
// the front view: pitch, yaw, then roll, with the three camera registers.
void ToCamera(const RotationRegisters& rot, std::int16_t& x, std::int16_t& y, std::int16_t& z);

// Carries a model vector that has had its roll turn (RotObjRoll, in (x, y))
// on into camera axes: object yaw, object-plus-camera pitch in one turn,
// camera yaw, camera roll, then the view turn when `viewDirection` is not 0.
// The object registers and RotView must be filled for this object and view.
void ModelToCamera(const RotationRegisters& rot, std::int16_t& x, std::int16_t& y, std::int16_t& z,
                   std::uint16_t viewDirection);

// The angle 0..2047 of the direction (A, B): 0 along +B, 512 along +A, 1024
// along -B, 1536 along -A; within two units of the true angle.
std::uint16_t ArcTan2(std::int16_t a, std::int16_t b);

}  // namespace kestrane
