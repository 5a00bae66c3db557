// The sample converter: one-bit conversion and the stream encoding.
#include "sound/sample_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/speaker_pcm.h"
#include "sound/sample.h"
#include "sound/sample_data.h"
#include "sound/sample_stream.h"

namespace kestrane {
namespace {

// Every 0xFF in `stream` is an escape with its whole count after it.
bool OnlyEscapesAreAllOnes(const std::vector<std::uint8_t>& stream) {
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (stream[i] != kRunEscape) continue;
    // An escape takes three bytes, itself and two of count, so one at index 4 needs a stream of at
    // least 7.
    if (i + 2 >= stream.size()) return false;
    // Skips the count, whose bytes may themselves be 0xFF without being escapes.
    i += 2;
  }
  return true;
}

std::vector<std::uint8_t> BitsOfBytes(const std::vector<std::uint8_t>& bytes) {
  // Highest bit first, the order in which the encoder packs: 0x12 becomes 0,0,0,1,0,0,1,0.
  std::vector<std::uint8_t> bits;
  for (const std::uint8_t b : bytes)
    for (int i = 7; i >= 0; --i) bits.push_back((b >> i) & 1);
  return bits;
}

struct SignalCase {
  const char* name;
  // An all-ones byte would come back as 0xFE, since 0xFF is kept for escapes, and the round trip
  // would fail.
  std::vector<std::uint8_t> bytes;  // the signal, 8 bits a byte, no all-ones byte
  // googletest finds this by argument-dependent lookup and prints the name instead of thousands of
  // bytes.
  friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<std::uint8_t> Noise(std::size_t n, unsigned seed) {
  // The standard fixes this generator's output for a given seed, so each run tests the same bytes.
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random() % 0xFF);  // never 0xFF
  return bytes;
}

std::vector<std::uint8_t> Cat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<SignalCase> SignalCases() {
  const std::vector<std::uint8_t> zeros = {0, 0, 0};
  // One escape covers at most 65536 zeros, so 70000 needs a second and 65536 just fits. The last
  // entry must stay last, as the loop below fills it through back().
  std::vector<SignalCase> cases = {
      {"Noise", Noise(5000, 1)},
      {"OpensWithSilence", Cat(std::vector<std::uint8_t>(40, 0), Noise(30, 2))},
      {"EndsWithSilence", Cat(Noise(30, 3), std::vector<std::uint8_t>(40, 0))},
      {"RunLongerThanOneCount", Cat(Cat({0x12}, std::vector<std::uint8_t>(70000, 0)), {0x34})},
      {"RunOfExactlyOneCount", Cat(Cat({0x12}, std::vector<std::uint8_t>(65536, 0)), {0x34})},
      {"ShortAndLongRuns", {}},
  };
  // Zero runs of 1 to 6 bytes lie on both sides of the three bytes an escape costs. The nonzero
  // pair after each run keeps it from merging with the next.
  for (std::size_t run = 1; run <= 6; ++run)
    cases.back().bytes =
        Cat(Cat(cases.back().bytes, std::vector<std::uint8_t>(run, 0)), {0xFE, 0x01});
  return cases;
}

class SampleCodecRoundTrip : public testing::TestWithParam<SignalCase> {};

TEST_P(SampleCodecRoundTrip, DecodingTheEncodingGivesTheSignalBack) {
  const std::vector<std::uint8_t> bits = BitsOfBytes(GetParam().bytes);
  const std::vector<std::uint8_t> stream = EncodeSample(bits);
  EXPECT_EQ(DecodeSample(stream), bits);
  EXPECT_TRUE(OnlyEscapesAreAllOnes(stream));
  // Escapes may never make the stream longer than the plain packed bytes, even for noise or short
  // runs.
  EXPECT_LE(stream.size(), GetParam().bytes.size());
}

std::string SignalName(const testing::TestParamInfo<SignalCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Signals, SampleCodecRoundTrip, testing::ValuesIn(SignalCases()),
                         SignalName);

TEST(SampleCodec, AllOnesBytesLoseTheirLastBitAndPartBytesArePadded) {
  // 20 ones make two full bytes, each cut from 0xFF to 0xFE, and four bits left over, filled with
  // zeros to 0xF0.
  const std::vector<std::uint8_t> bits(20, 1);
  const std::vector<std::uint8_t> stream = EncodeSample(bits);
  EXPECT_EQ(stream, (std::vector<std::uint8_t>{0xFE, 0xFE, 0xF0}));
}

TEST(SampleCodec, LongZeroRunsBecomeEscapes) {
  const std::vector<std::uint8_t> stream =
      EncodeSample(BitsOfBytes(Cat({0x12}, std::vector<std::uint8_t>(70000, 0))));
  // The count is stored less one, low byte first: 0xFFFF stands for 65536 zeros and 0x116F for
  // 4464, together 70000.
  EXPECT_EQ(stream, (std::vector<std::uint8_t>{0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x6F, 0x11}));
}

// The strength of frequency `hz` in a rendering at `rate`.
double Strength(const std::vector<std::int16_t>& x, int rate, double hz) {
  // Correlates the signal with a rotating phasor, a single term of a Fourier transform. Dividing
  // by the length makes renderings of different sizes comparable; an empty one has no meaningful
  // strength.
  std::complex<double> sum = 0;
  for (std::size_t n = 0; n < x.size(); ++n)
    sum += static_cast<double>(x[n]) *
           std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(n) / rate);
  return std::abs(sum) / static_cast<double>(x.size());
}

TEST(SampleCodec, OneBitToneSoundsAtItsPitchAndSilenceStaysSilent) {
  constexpr int kRate = 22050;
  std::vector<double> recording(kRate * 2, 0.0);  // 1 s of tone, then 1 s of silence
  for (int n = 0; n < kRate; ++n)
    recording[n] = 0.8 * std::sin(2 * std::numbers::pi * 440 * n / kRate);
  const std::vector<std::uint8_t> bits = ToOneBit(recording, kRate);
  EXPECT_NEAR(static_cast<double>(bits.size()), 2 * kSampleRate, 2);
  // Checking starts 0.1 s after the tone ends, which leaves the conversion time to settle.
  for (std::size_t n = static_cast<std::size_t>(1.1 * kSampleRate); n < bits.size(); ++n)
    ASSERT_EQ(bits[n], 0) << n;

  // Played as the player plays it, the tone is the strongest thing heard.
  SpeakerPcm pcm(kRate);
  // Each time is worked out afresh from n, so rounding to whole microseconds doesn't build up over
  // the signal. Bit n takes effect at tick n + 1.
  for (std::size_t n = 0; n < bits.size(); ++n)
    pcm.SpeakerLevel(
        static_cast<Micros>(std::lround(static_cast<double>(n + 1) * 1e6 / kSampleRate)),
        bits[n] != 0);
  std::vector<std::int16_t> heard;
  // Stops at 0.9 s, while the tone still sounds, so the silence doesn't weaken the measurement.
  pcm.Render(900000, heard);
  // Drops the first 0.1 s, where the sound is still starting. In the 0.8 s left, 440 Hz and the
  // frequencies compared with it all fit whole cycles (352 for the tone), so the tone hardly leaks
  // into their strengths.
  heard.erase(heard.begin(), heard.begin() + kRate / 10);
  const double tone = Strength(heard, kRate, 440);
  for (const double other : {220.0, 330.0, 660.0, 880.0, 1320.0, 2000.0, 3000.0})
    EXPECT_LT(Strength(heard, kRate, other), tone / 5) << other << " Hz";
}

TEST(SampleData, IsTheEncodersOwnStreamOfAboutTwoSeconds) {
  const std::vector<std::uint8_t> stream(kSampleData.begin(), kSampleData.end());
  const std::vector<std::uint8_t> bits = DecodeSample(stream);
  // Comparing the streams, not just the bits, also catches data that decodes well but is packed
  // differently from what EncodeSample writes, such as a zero run left unescaped.
  EXPECT_EQ(EncodeSample(bits), stream);
  EXPECT_TRUE(OnlyEscapesAreAllOnes(stream));
  EXPECT_NEAR(static_cast<double>(bits.size()) / kSampleRate, 2.0, 0.3);
  EXPECT_EQ(bits.front(), 1);  // trimmed: sound from the first tick to the last
  EXPECT_EQ(bits.size() % 8, 0u);
}

}  // namespace
}  // namespace kestrane
