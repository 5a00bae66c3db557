// The loudspeaker sample player on the emulated PC.
#include "sound/sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/script.h"
#include "platform/wav_writer.h"
#include "sound/sample_codec.h"
#include "sound/sample_data.h"
#include "support/scratch.h"
#include "tools/wav_reader.h"

namespace kestrane {
namespace {

constexpr int kNoon = 12 * 3600;
// One tick in microseconds, kept as a fraction so that rounding errors don't pile up over a long
// stream.
constexpr double kTickMicros = 1e6 / kSampleRate;

struct Edge {
  Micros at;
  bool level;
};

struct EdgeRecorder : SpeakerListener {
  std::vector<Edge> edges;
  void SpeakerLevel(Micros at, bool level) override { edges.push_back({at, level}); }
};

class PlaySampleTest : public testing::Test {
 protected:
  PlaySampleTest() { pc_.speaker().AddListener(&recorder_); }

  // Plays `stream`; returns the speaker-data level at each timer tick of the
  // playback, and sets finishedTick_ to the tick that ended it (1 = first).
  std::vector<std::uint8_t> Play(std::span<const std::uint8_t> stream) {
    // Drops edges left by an earlier Play or by a test's own port writes, so that only this
    // playback is read.
    recorder_.edges.clear();
    const Micros start = pc_.Now();
    PlaySample(pc_, stream);
    const Micros end = pc_.Now();
    finishedTick_ = TickOf(end - start);
    std::vector<std::uint8_t> levels;
    std::size_t e = 0;
    // The level counts as low until the first edge, so a stream that opens with zeros needs no
    // edge to read as 0.
    bool level = false;
    // The finishing tick itself is left out, as it carries no bit: eight bits end at tick 9 and
    // give eight levels.
    for (int tick = 1; tick < finishedTick_; ++tick) {
      // Takes every edge up to this tick, and the last one wins. A tick without an edge repeats
      // the level before it: in 10100101, tick 5 is a 0 after a 0.
      for (; e < recorder_.edges.size() && TickOf(recorder_.edges[e].at - start) <= tick; ++e)
        level = recorder_.edges[e].level;
      levels.push_back(level ? 1 : 0);
    }
    return levels;
  }

  static int TickOf(Micros elapsed) {
    // Rounds to the nearest tick, since edges are stamped in whole microseconds and rarely fall on
    // an exact multiple of kTickMicros.
    return static_cast<int>(std::lround(static_cast<double>(elapsed) / kTickMicros));
  }

  Pc pc_{Clock::Kind::Virtual, kNoon};
  EdgeRecorder recorder_;
  int finishedTick_ = 0;
};

std::vector<std::uint8_t> Bits(const std::string& pattern) {
  std::vector<std::uint8_t> bits;
  for (const char c : pattern) bits.push_back(c == '1' ? 1 : 0);
  return bits;
}

struct StreamCase {
  const char* name;
  std::vector<std::uint8_t> stream;
  std::vector<std::uint8_t> bits;  // the level at ticks 1, 2, ...; Finished at the next
  // GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
  friend void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }
};

// An escape is 0xFF and a 16-bit count, low byte first, and stands for count + 1 zero bytes. So FF
// 0A 00 gives 11 bytes or 88 ticks, and two of them give 176. An escape cut short by the end of
// the stream adds no ticks.
std::vector<StreamCase> StreamCases() {
  return {
      {"OneByteMostSignificantBitFirst", {0xA5}, Bits("10100101")},
      {"EscapeIsCountPlusOneZeroBytes", {0xFF, 0x02, 0x00}, Bits(std::string(24, '0'))},
      {"TwoEscapesInARow", {0xFF, 0x0A, 0x00, 0xFF, 0x0A, 0x00}, Bits(std::string(176, '0'))},
      {"SoundAfterARun", {0xFF, 0x00, 0x00, 0x81}, Bits("0000000010000001")},
      {"StreamEndingOnAnEscape", {0xA5, 0xFF, 0x01, 0x00}, Bits("10100101" + std::string(16, '0'))},
      {"EscapeCutOffAfterItsFirstCountByte", {0xA5, 0xFF, 0x05}, Bits("10100101")},
      {"EscapeCutOffBeforeItsCount", {0xA5, 0xFF}, Bits("10100101")},
      {"EmptyStream", {}, {}},
  };
}

class PlaySampleStreams : public PlaySampleTest, public testing::WithParamInterface<StreamCase> {};

TEST_P(PlaySampleStreams, DriveTheSpeakerOneBitATick) {
  const StreamCase& c = GetParam();
  // Play has to run before the next check, because it sets finishedTick_.
  EXPECT_EQ(Play(c.stream), c.bits);
  // Playback ends one tick after the last bit, so even the empty stream takes one tick.
  EXPECT_EQ(finishedTick_, static_cast<int>(c.bits.size()) + 1);
  // The converter's decoder reads a stream exactly as the player does.
  EXPECT_EQ(DecodeSample(c.stream), c.bits);
}

// GoogleTest allows only letters, digits and underscores in these names, and they must differ
// within the suite.
std::string CaseName(const testing::TestParamInfo<StreamCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Streams, PlaySampleStreams, testing::ValuesIn(StreamCases()), CaseName);

TEST_F(PlaySampleTest, SpeakerFollowsTheDataBitAloneAndKeepsTheOtherBits) {
  pc_.Out(Pc::kSystemControl, 0x33);  // timer 2 gated onto the speaker
  const std::vector<std::uint8_t> stream = {0x01};
  EXPECT_EQ(Play(stream), Bits("00000001"));
  // 0x33 has bits 0, 1, 4 and 5 set. The player clears bit 0, the timer gate, and bit 1 follows
  // the data, here a final 1; bits 4 and 5 survive, which gives 0x32.
  EXPECT_EQ(pc_.In(Pc::kSystemControl), 0x32);  // left as the last bit set it
}

TEST_F(PlaySampleTest, TheProgramsSampleStopsTheBiosClockThenPutsTheTimerBack) {
  const Vector bios = pc_.GetVector(0x08);
  const std::uint32_t ticks = pc_.BiosTicks();
  const Micros start = pc_.Now();
  PlaySample(pc_);
  const double seconds = static_cast<double>(pc_.Now() - start) / 1e6;

  const std::size_t samples = DecodeSample(kSampleData).size();
  // The extra tick is the one that finishes the playback.
  EXPECT_NEAR(seconds, static_cast<double>(samples + 1) / kSampleRate, 0.001);
  EXPECT_NEAR(seconds, 2.0, 0.3);
  EXPECT_EQ(pc_.BiosTicks(), ticks);  // no BIOS tick while it played
  EXPECT_EQ(pc_.GetVector(0x08), bios);

  const Micros after = pc_.Now();
  while (pc_.Now() < after + 10000000) pc_.Idle();
  // Ten seconds at 18.2065 ticks a second make 182.065. The margin of one covers where in a tick
  // the wait begins; a timer left at the sample rate would land far outside it.
  EXPECT_NEAR(static_cast<double>(pc_.BiosTicks() - ticks), 182.065, 1.0);  // 18.2 Hz again
}

TEST_F(PlaySampleTest, AQuitRequestStopsTheSampleAndPutsTheTimerBack) {
  std::string error;
  auto script = Script::Parse("wait 500\nclose\n", "quit", error);
  ASSERT_TRUE(script) << error;
  pc_.SetScript(std::move(script));
  const Vector bios = pc_.GetVector(0x08);
  const Micros start = pc_.Now();
  PlaySample(pc_);
  // The close comes half a second in, well before the sample's full length of about two seconds.
  EXPECT_NEAR(static_cast<double>(pc_.Now() - start) / 1e6, 0.5, 0.01);
  EXPECT_EQ(pc_.GetVector(0x08), bios);
  // Read after the playback, so that only ticks of the restored timer are counted.
  const std::uint32_t ticks = pc_.BiosTicks();
  const Micros after = pc_.Now();
  while (pc_.Now() < after + 10000000) pc_.Idle();
  EXPECT_NEAR(static_cast<double>(pc_.BiosTicks() - ticks), 182.065, 1.0);
}

TEST(SampleRecording, TheWavHoldsTheSamplesLengthOfSound) {
  const test::ScratchDir scratch;
  const std::string path = scratch.File("sample_recording.wav");
  constexpr int kRate = 44100;
  {
    // The inner block ends the PC and the writer before the file is read back.
    Pc pc(Clock::Kind::Virtual, kNoon);
    WavWriter wav(path, kRate);
    pc.speaker().AddListener(&wav);
    // Silence on both sides, so that the first and last movements belong to the sample and its
    // start falls at 0.3 s.
    pc.Delay(300);
    PlaySample(pc);
    pc.Delay(300);
    wav.Finish(pc.Now());
    ASSERT_TRUE(wav.ok());
  }
  WavSound sound;
  std::string error;
  ASSERT_TRUE(ReadWav(path, sound, error)) << error;

  // Sound is where the cone moves: the slow settling of a cone left out
  // after the last bit is no sound.
  std::vector<std::size_t> moving;
  for (std::size_t n = 1; n < sound.samples.size(); ++n)
    if (std::abs(sound.samples[n] - sound.samples[n - 1]) > 0.02) moving.push_back(n);
  // front() and back() below need at least one element.
  ASSERT_FALSE(moving.empty());
  const double from = static_cast<double>(moving.front()) / kRate;
  const double length = static_cast<double>(moving.back() - moving.front()) / kRate;
  const double expected = static_cast<double>(DecodeSample(kSampleData).size()) / kSampleRate;
  EXPECT_NEAR(from, 0.3, 0.002);
  EXPECT_NEAR(length, expected, 0.005);
}

TEST(DesqviewPresent, PlainDosRefusesTheCheck) {
  Pc pc(Clock::Kind::Virtual, kNoon);
  EXPECT_FALSE(DesqviewPresent(pc));
}

}  // namespace
}  // namespace kestrane
