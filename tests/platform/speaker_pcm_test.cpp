#include "platform/speaker_pcm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace kestrane {
namespace {

constexpr int kRate = 44100;

// Feeds a square wave of `hz` (level changes on whole microseconds, as the
// PC's tick times are) from 0 to `seconds`, then renders it all.
std::vector<std::int16_t> RenderSquare(SpeakerPcm& pcm, double hz, double seconds) {
  const double half = 1e6 / hz / 2;
  bool level = true;
  for (double t = 0; t < seconds * 1e6; t += half) {
    pcm.SpeakerLevel(static_cast<Micros>(std::lround(t)), level);
    level = !level;
  }
  std::vector<std::int16_t> out;
  pcm.Render(static_cast<Micros>(seconds * 1e6), out);
  return out;
}

double Magnitude(const std::vector<std::int16_t>& x, std::size_t from, double hz) {
  std::complex<double> sum = 0;
  for (std::size_t n = from; n < x.size(); ++n) {
    const double phase = 2 * std::numbers::pi * hz * static_cast<double>(n) / kRate;
    sum += static_cast<double>(x[n]) * std::polar(1.0, -phase);
  }
  return std::abs(sum) / static_cast<double>(x.size() - from);
}

TEST(SpeakerPcm, SilenceIsSilence) {
  SpeakerPcm pcm(kRate);
  std::vector<std::int16_t> out;
  pcm.Render(500000, out);
  ASSERT_EQ(out.size(), kRate / 2u);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t s) { return s == 0; }));
}

TEST(SpeakerPcm, ConeHeldOutDecaysToSilence) {
  SpeakerPcm pcm(kRate);
  pcm.SpeakerLevel(1000, true);
  std::vector<std::int16_t> out;
  pcm.Render(2000000, out);
  EXPECT_GT(*std::max_element(out.begin(), out.end()), 10000);
  EXPECT_EQ(out.back(), 0);
}

TEST(SpeakerPcm, RendersOnlyWholeSamplesUpToTheGivenTime) {
  SpeakerPcm pcm(kRate);
  std::vector<std::int16_t> out;
  pcm.Render(1000, out);  // 44.1 samples' worth
  EXPECT_EQ(out.size(), 44u);
  pcm.Render(1000000, out);
  EXPECT_EQ(out.size(), static_cast<std::size_t>(kRate));
  pcm.Render(1000000, out);
  EXPECT_EQ(out.size(), static_cast<std::size_t>(kRate));
}

struct SquareCase {
  const char* name;
  double hz;
};

class SpeakerPcmSquare : public testing::TestWithParam<SquareCase> {};

TEST_P(SpeakerPcmSquare, ComesOutAtItsFrequencyWithBoundedAmplitude) {
  const double hz = GetParam().hz;
  SpeakerPcm pcm(kRate);
  const auto out = RenderSquare(pcm, hz, 1.0);
  ASSERT_EQ(out.size(), static_cast<std::size_t>(kRate));
  const std::size_t settled = kRate / 10;  // past the DC blocker's start

  const double fundamental = Magnitude(out, settled, hz);
  EXPECT_GT(fundamental, 2000.0);
  // Nothing else between 50 Hz and 2 kHz comes near it: no aliased tones.
  for (double f = 50; f < 2000; f += 37) {
    if (std::abs(f - hz) < 20 || std::abs(std::fmod(f, hz)) < 20 ||
        std::abs(std::fmod(f, hz) - hz) < 20)
      continue;
    EXPECT_LT(Magnitude(out, settled, f), fundamental / 20) << f << " Hz";
  }
  const auto [lo, hi] = std::minmax_element(out.begin() + settled, out.end());
  EXPECT_LT(*hi, 32767);
  EXPECT_GT(*lo, -32767);
  EXPECT_GT(*hi, 8000);
  EXPECT_LT(*lo, -8000);
}

INSTANTIATE_TEST_SUITE_P(Tones, SpeakerPcmSquare,
                         testing::Values(SquareCase{"Hz440", 440.0}, SquareCase{"Hz1000", 1000.0},
                                         SquareCase{"Hz1234_5", 1234.5}),
                         [](const auto& test) { return std::string(test.param.name); });

// After a host's long sleep only the newest samples are kept, as rendering
// them all would end.
TEST(SpeakerPcm, KeepsTheNewestSamplesOfALongStretch) {
  SpeakerPcm all(kRate), newest(kRate);
  const std::vector<std::int16_t> whole = RenderSquare(all, 440.0, 2.0);
  std::vector<std::int16_t> kept;
  bool level = true;
  for (double t = 0; t < 2e6; t += 1e6 / 440 / 2) {
    newest.SpeakerLevel(static_cast<Micros>(std::lround(t)), level);
    level = !level;
  }
  newest.Render(2'000'000, kept, 100);
  ASSERT_EQ(kept.size(), 100u);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), whole.end() - 100));
  // Rendering goes on from there, and a stretch shorter than `most` is whole.
  std::vector<std::int16_t> after, afterAll;
  newest.Render(2'100'000, after, 100000);
  all.Render(2'100'000, afterAll);
  EXPECT_EQ(after, afterAll);
}

TEST(SpeakerPcm, LevelsGivenLateLandAtTheirOwnTimes) {
  // The same wave fed in one go or in bursts behind the renderer's horizon
  // gives the same samples.
  SpeakerPcm steady(kRate), bursty(kRate);
  std::vector<std::int16_t> a, b;
  bool level = true;
  for (Micros t = 0; t < 200000; t += 537) {
    steady.SpeakerLevel(t, level);
    bursty.SpeakerLevel(t, level);
    level = !level;
    if (t % 10000 < 537) bursty.Render(t, b);
  }
  steady.Render(200000, a);
  bursty.Render(200000, b);
  EXPECT_EQ(a, b);
}

TEST(SpeakerPcm, TheCarrierOfASampleIsDamped) {
  // The player's 9321.7 Hz bit clock toggling every tick is a 4.66 kHz square
  // at full swing; the cone's low-pass keeps it well below a 500 Hz square.
  SpeakerPcm carrier(kRate), tone(kRate);
  const auto high = RenderSquare(carrier, 9321.7 / 2, 0.5);
  const auto low = RenderSquare(tone, 500, 0.5);
  auto peak = [](const std::vector<std::int16_t>& x) {
    int p = 0;
    for (std::size_t n = x.size() / 4; n < x.size(); ++n) p = std::max(p, std::abs(int{x[n]}));
    return p;
  };
  EXPECT_LT(peak(high), peak(low) * 0.7);
}

}  // namespace
}  // namespace kestrane
