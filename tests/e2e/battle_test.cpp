// A Single battle from the main menu, headless on the virtual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "e2e/run_game.h"
#include "support/files.h"

namespace kestrane::e2e {
namespace {

constexpr std::size_t kVramSize = 16384;

// Screen byte of pixel row y (even rows first bank, odd rows 0x2000 on) and
// pixel column x.
std::size_t ScreenByte(int y, int x) {
  return static_cast<std::size_t>((y & 1) * 0x2000 + (y >> 1) * 80 + x / 8);
}

std::uint8_t At(const std::string& vram, int y, int x) {
  return static_cast<std::uint8_t>(vram[ScreenByte(y, x)]);
}

// Lit pixels of a gauge bar (row y, x 128..199).
int BarLength(const std::string& vram, int y) {
  int lit = 0;
  for (int x = 128; x < 200; ++x) {
    if (At(vram, y, x) & (0x80 >> (x % 8))) ++lit;
  }
  return lit;
}

const std::string kStart =
    "wait 1000\n"
    "tap F2\n"
    "wait 1500\n"
    "dump-vram first.vram\n";

TEST(BattleE2e, CockpitGaugesViewAndBooking) {
  Game game;
  const GameRun run = game.Run(
      kStart +
      "press F10\nwait 1000\nrelease F10\nwait 200\n"
      "dump-vram faster.vram\n"
      "tap F2\nwait 300\n"
      "dump-vram rear.vram\n"
      "press Esc\nwait 500\nrelease Esc\nwait 3000\n"  // the lost battle's sample plays first
      "dump-text menu.txt\n"
      "close\n");
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;

  const std::string first = run.File("first.vram");
  ASSERT_EQ(first.size(), kVramSize);
  EXPECT_EQ(BarLength(first, 158), 42);  // speed 20
  // The shield starts full; the first enemy may have landed a few shots.
  EXPECT_GT(BarLength(first, 164), 50);
  EXPECT_LE(BarLength(first, 164), 72);
  EXPECT_EQ(BarLength(first, 170), 72);  // full laser energy
  // Three missile icons in Single with one enemy, from x 136 in steps of 8.
  for (int x : {136, 144, 152}) EXPECT_NE(At(first, 189, x), 0) << x;
  EXPECT_EQ(At(first, 189, 160), 0);
  // The message window has started to fill.
  bool messages = false;
  for (int y = 156; y < 164; ++y) {
    for (int x = 432; x < 608; x += 8) messages = messages || At(first, y, x) != 0;
  }
  EXPECT_TRUE(messages);

  const std::string faster = run.File("faster.vram");
  ASSERT_EQ(faster.size(), kVramSize);
  EXPECT_EQ(BarLength(faster, 158), 72);  // speed 35

  const std::string rear = run.File("rear.vram");
  ASSERT_EQ(rear.size(), kVramSize);
  bool nameChanged = false;
  for (int y = 176; y < 184; ++y) {
    for (int x = 128; x < 200; x += 8)
      nameChanged = nameChanged || At(rear, y, x) != At(faster, y, x);
  }
  EXPECT_TRUE(nameChanged);

  const auto menu = Lines(run.File("menu.txt"));
  bool play = false;
  for (const std::string& line : menu)
    play = play || line.find("Play Kestrane") != std::string::npos;
  EXPECT_TRUE(play);

  const std::string scores = run.File("KESTRANE.SCO");
  ASSERT_EQ(scores.size(), 462u);
  // Row 1 (one enemy ship) has the death; it sorts by score, so find it by
  // its counters.
  int deaths = 0;
  for (int row = 1; row <= 14; ++row) deaths += test::ReadScoreRow(scores, row).deaths;
  EXPECT_EQ(deaths, 1);
}

TEST(BattleE2e, ClosingTheWindowSurrendersAndBooks) {
  Game game;
  const GameRun run = game.Run(kStart + "close\n");
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  const std::string scores = run.File("KESTRANE.SCO");
  ASSERT_EQ(scores.size(), 462u);
  int deaths = 0;
  for (int row = 1; row <= 14; ++row) deaths += test::ReadScoreRow(scores, row).deaths;
  EXPECT_EQ(deaths, 1);
}

TEST(BattleE2e, SameScriptSameScreens) {
  const std::string script =
      kStart + "press Right\nwait 700\nrelease Right\ndump-vram later.vram\nclose\n";
  Game a;
  Game b;
  const GameRun runA = a.Run(script);
  const GameRun runB = b.Run(script);
  ASSERT_EQ(runA.exitCode, 0);
  ASSERT_EQ(runB.exitCode, 0);
  EXPECT_EQ(runA.File("first.vram"), runB.File("first.vram"));
  EXPECT_EQ(runA.File("later.vram"), runB.File("later.vram"));
  EXPECT_EQ(runA.File("later.vram").size(), kVramSize);
}

}  // namespace
}  // namespace kestrane::e2e
