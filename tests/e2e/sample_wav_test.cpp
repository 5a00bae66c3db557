// A lost battle is followed by the speaker sample, heard in a WAV recording,
// and the menu comes back afterwards.
#include <gtest/gtest.h>

#include <cmath>

#include "e2e/run_game.h"
#include "sound/sample.h"
#include "sound/sample_codec.h"
#include "sound/sample_data.h"
#include "tools/wav_reader.h"

namespace kestrane::e2e {
namespace {

TEST(SampleAfterALostBattle, TheWavHoldsTheSampleAndTheMenuComesBack) {
  Game game;
  const GameRun run = game.Run(
      "wait 300\n"
      "tap F2\n"
      "wait 2000\n"
      "press Esc\n"
      "wait 200\n"
      "release Esc\n"
      "wait 4000\n"
      "dump-text menu.txt\n"
      "tap Esc\n",
      {"--wav=out.wav"});
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;

  WavSound sound;
  std::string error;
  ASSERT_TRUE(ReadWav((run.dir / "out.wav").string(), sound, error)) << error;
  std::vector<std::size_t> moving;
  for (std::size_t n = 1; n < sound.samples.size(); ++n) {
    if (std::abs(sound.samples[n] - sound.samples[n - 1]) > 0.02) moving.push_back(n);
  }
  ASSERT_FALSE(moving.empty());
  const double rate = sound.rate;
  const double from = static_cast<double>(moving.front()) / rate;
  const double length = static_cast<double>(moving.back() - moving.front()) / rate;
  const double expected = static_cast<double>(DecodeSample(kSampleData).size()) / kSampleRate;
  EXPECT_GT(from, 2.3);  // after the battle, not during it
  EXPECT_NEAR(length, expected, 0.005);

  const auto lines = Lines(run.File("menu.txt"));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_NE(lines[8].find("Instructions     (F1)"), std::string::npos);
}

}  // namespace
}  // namespace kestrane::e2e
