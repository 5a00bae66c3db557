/*
 * Pins down fixed-point trigonometry in which 2048 units make a full turn and 16384 stands for a
 * sine of 1.0. The tables are compared with the floating-point functions of the standard library.
 * SinCos fills a register that Rotate then uses to turn a pair in place, so the register has to be
 * filled first; ToCamera takes three such registers. ArcTan2 goes the other way, from a pair to
 * its angle, and may be off by up to two units.
 */
#include "maths/trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kestrane {
namespace {

// The tangent entries 137 and 182 are pinned here because the comparison with the rounded tangent
// skips them.
static_assert(kTangentTable[0] == 0 && kTangentTable[255] == 32568);
static_assert(kTangentTable[137] == 14645 && kTangentTable[182] == 20469);
static_assert(kSineTable[512] == 16384 && kSineTable[1536] == -16384 && kSineTable[0] == 0);

TEST(SineTable, IsTheRoundedSineApartFromTheListedEntries) {
  const std::array<std::pair<int, int>, 11> exceptions = {{{814, 9840},
                                                           {969, 2751},
                                                           {1010, 703},
                                                           {1838, -9840},
                                                           {1993, -2751},
                                                           {2034, -703},
                                                           {2029, -954},
                                                           {1308, -12536},
                                                           {1764, -12536},
                                                           {1174, -7277},
                                                           {1175, -7322}}};
  for (int i = 0; i < 2048; ++i) {
    // Index 512 is a quarter turn, so its exact value is 16384.
    const double exact = 16384.0 * std::sin(2.0 * M_PI * i / 2048.0);
    int expected = static_cast<int>(std::lround(exact));
    for (const auto& [index, value] : exceptions) {
      if (index == i) {
        expected = value;
        // A listed entry is accepted only if the exact value lies within 0.004 of a half, where
        // the slightest difference decides which way it rounds.
        EXPECT_LT(std::abs(std::abs(exact - std::trunc(exact)) - 0.5), 0.004) << i;
      }
    }
    EXPECT_EQ(kSineTable[static_cast<std::size_t>(i)], expected) << i;
  }
}

TEST(TangentTable, IsTheRoundedTangentApartFromTwoEntries) {
  // The 256 entries cover an eighth of a turn with 32768 as 1.0, so the last one, just short of 45
  // degrees, is 32568.
  for (int i = 0; i < 256; ++i) {
    if (i == 137 || i == 182) continue;
    EXPECT_EQ(kTangentTable[static_cast<std::size_t>(i)],
              std::lround(32768.0 * std::tan(M_PI / 4 * i / 256.0)))
        << i;
  }
}

TEST(SinCos, FillsTheRegisterAndWrapsTheAngle) {
  // Angles count modulo 2048: -512 is the same as 1536, and 0x7FFF leaves 2047, one unit short of
  // a full turn, hence the small negative sine.
  const struct {
    int angle;
    std::int16_t sine, cosine;
  } cases[] = {{0, 0, 16384},       {512, 16384, 0},   {1024, 0, -16384},
               {1536, -16384, 0},   {2048, 0, 16384},  {-2048, 0, 16384},
               {256, 11585, 11585}, {-512, -16384, 0}, {0x7FFF, -50, 16384}};
  for (const auto& c : cases) {
    RotationRegister reg{};
    const RotationRegister got = SinCos(c.angle, reg);
    EXPECT_EQ(reg.Sine, c.sine) << c.angle;
    EXPECT_EQ(reg.Cosine, c.cosine) << c.angle;
    EXPECT_EQ(got.Sine, reg.Sine);
    EXPECT_EQ(got.Cosine, reg.Cosine);
  }
}

TEST(Rotate, RoundsEachProductAndWrapsItsInputs) {
  // The first result is a * cosine - b * sine, the second a * sine + b * cosine. At 256, summing 1
  // and 1 before rounding would give 1.414 and so 1, where 2 is wanted. An input of 20000 becomes
  // 20000 - 32768 = -12768.
  const struct {
    int angle;
    std::int16_t a, b, wantA, wantB;
  } cases[] = {
      {512, 1000, 0, 0, 1000},
      {1024, 1000, 0, -1000, 0},
      {1, 3, 5, 3, 5},           // each product scaled before the sum
      {0, 20000, 0, -12768, 0},  // inputs are taken modulo 32768
      {0, -20000, 16384, 12768, -16384},
      {0, 16383, -16384, 16383, -16384},
      {256, 1, 1, 0, 2},  // 11585/16384 = 0.707 rounds to 1 each
      {1536, 100, 7, 7, -100},
  };
  for (const auto& c : cases) {
    RotationRegister reg{};
    SinCos(c.angle, reg);
    std::int16_t a = c.a, b = c.b;
    Rotate(reg, a, b);
    EXPECT_EQ(a, c.wantA) << c.angle << ": " << c.a << "," << c.b;
    EXPECT_EQ(b, c.wantB) << c.angle << ": " << c.a << "," << c.b;
  }
}

TEST(Rotate, HalvesRoundTowardPlusInfinity) {
  // 1 x 8192 / 16384 = 0.5 -> 1, and -1 x 8192 / 16384 = -0.5 -> 0.
  const RotationRegister half{8192, 8192};
  std::int16_t a = 1, b = 0;
  Rotate(half, a, b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  a = -1;
  b = 0;
  Rotate(half, a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
}

TEST(Rotate, NeverLeavesTheWordForInputsInRange) {
  std::mt19937 rng(7);
  // These are the values that the reduction modulo 32768 leaves alone. The largest sum is about
  // 16384 * 1.414 = 23170, which fits a signed word.
  std::uniform_int_distribution<int> value(-16384, 16383);
  const std::int16_t corners[] = {-16384, 16383, 0, -1};
  for (int angle = 0; angle < 2048; ++angle) {
    RotationRegister reg{};
    SinCos(angle, reg);
    // Adding 8192, half of 16384, before the shift rounds to the nearest whole number, with halves
    // going up.
    auto check = [&](int a, int b) {
      // The exact sums of the rounded products, before they are narrowed.
      const auto r = [](int u, int v) { return (u * v + 8192) >> 14; };
      const int wantA = r(a, reg.Cosine) - r(b, reg.Sine);
      const int wantB = r(a, reg.Sine) + r(b, reg.Cosine);
      ASSERT_GE(wantA, -32768);
      ASSERT_LE(wantA, 32767);
      ASSERT_GE(wantB, -32768);
      ASSERT_LE(wantB, 32767);
      std::int16_t ga = static_cast<std::int16_t>(a), gb = static_cast<std::int16_t>(b);
      Rotate(reg, ga, gb);
      ASSERT_EQ(ga, wantA) << angle;
      ASSERT_EQ(gb, wantB) << angle;
    };
    for (std::int16_t a : corners) {
      for (std::int16_t b : corners) check(a, b);
    }
    for (int i = 0; i < 50; ++i) check(value(rng), value(rng));
  }
}

TEST(ToCamera, AtAllAnglesZeroIsTheIdentity) {
  RotationRegisters rot{};
  SinCos(0, rot.RotCamPitch);
  SinCos(0, rot.RotCamYaw);
  SinCos(0, rot.RotCamRoll);
  std::int16_t x = 123, y = -4567, z = 13000;
  ToCamera(rot, x, y, z);
  EXPECT_EQ(x, 123);
  EXPECT_EQ(y, -4567);
  EXPECT_EQ(z, 13000);
}

TEST(ToCamera, TurnsPitchThenYawThenRoll) {
  RotationRegisters rot{};
  // A quarter yaw turns forward (z) into the pilot's left (-x)...
  SinCos(0, rot.RotCamPitch);
  SinCos(512, rot.RotCamYaw);
  SinCos(0, rot.RotCamRoll);
  std::int16_t x = 0, y = 0, z = 1000;
  ToCamera(rot, x, y, z);
  EXPECT_EQ(x, -1000);
  EXPECT_EQ(z, 0);
  // ...and a quarter roll after it turns that into up (-y).
  SinCos(512, rot.RotCamRoll);
  // ToCamera overwrote the vector, so it is set again. The order shows here: a roll applied before
  // the yaw would find x and y both zero, and the result would stay at x = -1000.
  x = 0, y = 0, z = 1000;
  ToCamera(rot, x, y, z);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -1000);
}

TEST(ArcTan2, GivesTheListedAngles) {
  // The angle is 0 along positive b and grows towards positive a; the pair 0, 0 gives 256. For 50,
  // 100 the true angle is 26.57 degrees, or 151.1 units.
  const struct {
    std::int16_t a, b;
    std::uint16_t angle;
  } cases[] = {{0, 100, 0},       {100, 0, 512},      {100, 100, 256},  {0, -100, 1024},
               {-100, 0, 1536},   {-100, -100, 1280}, {0, 0, 256},      {50, 100, 151},
               {100, 1, 509},     {-100, 100, 1792},  {100, -100, 768}, {-32768, -32768, 1280},
               {-32768, 0, 1536}, {0, -32768, 1024}};
  for (const auto& c : cases) EXPECT_EQ(ArcTan2(c.a, c.b), c.angle) << c.a << "," << c.b;
}

TEST(ArcTan2, StaysWithinTwoUnitsOfTheTrueAngle) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> value(-30000, 30000);
  for (int i = 0; i < 20000; ++i) {
    const int a = value(rng), b = value(rng);
    if (a == 0 && b == 0) continue;
    const double exact = std::atan2(a, b) / (2 * M_PI) * 2048.0;
    // Adding 4096 keeps the value positive for fmod. A result of 2047 against an exact -1.5 gives
    // 6144.5, which leaves 0.5.
    double diff = std::fmod(
        ArcTan2(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b)) - exact + 4096.0,
        2048.0);
    // Takes the short way round, so 2047.5 counts as -0.5.
    if (diff > 1024) diff -= 2048;
    ASSERT_LE(std::abs(diff), 2.0) << a << "," << b;
  }
}

}  // namespace
}  // namespace kestrane
