// Golden pictures of scripted Single battles: video memory at fixed moments,
// pinned by checksum, so that any change to what a battle draws (or to the
// random numbers, flight or rules behind it) fails here. The fixed start
// time fixes the random seed; the virtual clock fixes every frame.
//
// When a change of the picture is intended, the failing run's directory is
// kept and named in the message, with each moment's dump (NAME.vram) and a
// screenshot (NAME.png) to look at; the message also gives the new checksum.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/run_game.h"

namespace kestrane::e2e {
namespace {

// 64-bit FNV-1a.
std::uint64_t Fnv1a(const std::string& bytes) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (const char c : bytes) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 0x100000001B3ull;
  }
  return h;
}

struct Moment {
  const char* name;
  std::uint64_t checksum;  // of the 16384 bytes of video memory
};

struct GoldenCase {
  const char* name;
  const char* startTime;
  // Script lines; "@NAME" takes the moment NAME (a dump and a screenshot).
  std::vector<std::string> steps;
  std::vector<Moment> moments;
  friend void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }
};

const std::vector<GoldenCase> kCases = {
    {"FrontAndRearWithWeapons",
     "12:00:00",
     {"wait 1000", "tap F2", "wait 1500", "@start",
      // Faster and a roll to the right.
      "press F10", "wait 600", "release F10", "press Right", "wait 400", "release Right",
      "wait 1000", "@rolled",
      // Look back: the first enemy comes under the crosshair; lasers and a
      // missile at it, then a second missile.
      "tap F2", "wait 9000", "press Alt", "tap Ctrl", "wait 400", "@firing", "wait 600", "tap Ctrl",
      "wait 500", "@second_missile", "release Alt", "wait 1500", "@after"},
     {{"start", 0xAD51AE5EBE216CF4ull},
      {"rolled", 0xE54C3B4AB3FF5B77ull},
      {"firing", 0xA0C1F2D63766D1A1ull},
      {"second_missile", 0x309BEE387659F795ull},
      {"after", 0x5CB63298B00C6FAFull}}},
    {"SideViewsAndSteering",
     "21:30:00",
     {"wait 1000",  "tap F2",     "wait 2000", "press Up",     "wait 500",     "release Up",
      "tap F3",     "wait 1500",  "@left",     "tap F4",       "wait 1500",    "@right",
      "press Down", "press Left", "wait 700",  "release Left", "release Down", "wait 1500",
      "tap F1",     "wait 3000",  "@front"},
     {{"left", 0x4ECA179E16673784ull},
      {"right", 0xF960D0E98562745Full},
      {"front", 0x09786382637E634Full}}},
};

class GoldenBattle : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenBattle, VideoMemoryMatchesAtEveryMoment) {
  const GoldenCase& c = GetParam();
  std::string script;
  for (const std::string& step : c.steps) {
    if (step.front() == '@') {
      const std::string name = step.substr(1);
      script += "dump-vram " + name + ".vram\nscreenshot " + name + ".png\n";
    } else {
      script += step + "\n";
    }
  }
  script += "close\n";
  Game game;
  const GameRun run = game.Run(script, {}, c.startTime);
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  for (const Moment& m : c.moments) {
    const std::string vram = run.File(std::string(m.name) + ".vram");
    ASSERT_EQ(vram.size(), 16384u) << m.name;
    EXPECT_EQ(Fnv1a(vram), m.checksum) << std::hex << std::showbase << m.name << " has checksum "
                                       << Fnv1a(vram) << "; see " << run.dir.string();
  }
}

INSTANTIATE_TEST_SUITE_P(Battles, GoldenBattle, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kestrane::e2e
