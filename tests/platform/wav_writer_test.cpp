/*
 * Checks the files WavWriter produces by reading them back, as raw bytes for the header and
 * through ReadWav for the samples. A test feeds speaker levels with microsecond times, ends the
 * sound with Finish or by destroying the writer, and then looks at the file. Where the file is
 * read, the writer sits in an inner block, so it is gone before the file is opened.
 */
#include "platform/wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/scratch.h"
#include "tools/wav_reader.h"

namespace kestrane {
namespace {

class WavWriterTest : public testing::Test {
 protected:
  test::ScratchDir scratch_;
  std::string path_ = scratch_.File("sound.wav");

  std::vector<std::uint8_t> Bytes() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

// Puts four bytes together, lowest first. The top byte is cast before its shift because 0x80 or
// more shifted by 24 does not fit in an int.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST_F(WavWriterTest, HeaderDescribesTheSoundUpToFinish) {
  {
    WavWriter wav(path_, 22050);
    ASSERT_TRUE(wav.ok());
    bool level = true;
    for (Micros t = 100000; t < 300000; t += 1000, level = !level) wav.SpeakerLevel(t, level);
    wav.Finish(2500000);  // a long silence after the last level is rendered too
    EXPECT_TRUE(wav.ok());
  }
  const auto b = Bytes();
  // 2.5 s at 22050 Hz is 55125 samples of 2 bytes each, after a 44-byte header.
  ASSERT_EQ(b.size(), 44u + 2u * 55125u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(Le32(b, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(b, 16), 16u);
  EXPECT_EQ(Le32(b, 20), 0x00010001u);  // PCM, mono
  EXPECT_EQ(Le32(b, 24), 22050u);
  EXPECT_EQ(Le32(b, 28), 44100u);
  EXPECT_EQ(Le32(b, 32), 0x00100002u);  // 2 bytes a frame, 16 bits
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(Le32(b, 40), 2u * 55125u);

  WavSound sound;
  std::string error;
  ASSERT_TRUE(ReadWav(path_, sound, error)) << error;
  EXPECT_EQ(sound.rate, 22050);
  ASSERT_EQ(sound.samples.size(), 55125u);
  auto loud = [&](std::size_t from, std::size_t to) {
    double peak = 0;
    for (std::size_t n = from; n < to; ++n) peak = std::max(peak, std::abs(sound.samples[n]));
    return peak;
  };
  // The first level comes at 100000 us, which is sample 2205.
  EXPECT_EQ(loud(0, 2205), 0.0);       // before the first level
  EXPECT_GT(loud(2300, 6500), 0.2);    // the 500 Hz square
  EXPECT_EQ(loud(40000, 55125), 0.0);  // decayed to silence
}

TEST_F(WavWriterTest, DestructorCompletesTheFile) {
  {
    WavWriter wav(path_, 8000);
    wav.SpeakerLevel(500000, true);
    wav.SpeakerLevel(1000000, false);
  }
  const auto b = Bytes();
  // Without Finish the sound ends at the last level's time, 1 s or 8000 samples.
  ASSERT_EQ(b.size(), 44u + 2u * 8000u);
  EXPECT_EQ(Le32(b, 40), 2u * 8000u);
}

TEST_F(WavWriterTest, UnwritablePathIsReported) {
  WavWriter wav("/nonexistent-dir/x.wav", 44100);
  EXPECT_FALSE(wav.ok());
  wav.SpeakerLevel(1000, true);
  wav.Finish(2000);
  EXPECT_FALSE(wav.ok());
}

}  // namespace
}  // namespace kestrane
