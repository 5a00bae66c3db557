// Whole Single battles, headless on the virtual clock: the pilot shoots the
// first enemy down and is worn down in turn; and a long soak of battles.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "e2e/run_game.h"
#include "render/engine_text.h"
#include "render/message.h"
#include "settings/settings.h"
#include "support/files.h"

namespace kestrane::e2e {
namespace {

// Screen byte of pixel row y (even rows first bank, odd rows 0x2000 on) and
// pixel column x.
std::size_t ScreenByte(int y, int x) {
  return static_cast<std::size_t>((y & 1) * 0x2000 + (y >> 1) * 80 + x / 8);
}

// True when the message window shows `text` from column 0 of some text row.
bool MessageShows(const std::string& vram, const std::string& text) {
  for (int row = 0; row < kMessageRows; ++row) {
    bool all = true;
    for (std::size_t i = 0; i < text.size() && all; ++i) {
      const auto glyph = GlyphRows(static_cast<std::uint8_t>(text[i]));
      for (int r = 0; r < 8 && all; ++r) {
        const std::size_t at =
            ScreenByte(kMessageWindowY + 8 * row + r, kMessageWindowX + 8 * static_cast<int>(i));
        all = static_cast<std::uint8_t>(vram[at]) == glyph[static_cast<std::size_t>(r)];
      }
    }
    if (all) return true;
  }
  return false;
}

bool ShowsMenu(const std::string& dump) { return dump.find("Play Kestrane") != std::string::npos; }

// Speed up to 35 and look back: the first enemy chases the pilot and, some
// ten seconds in, settles under the crosshair (from about 9 to 12 seconds on
// this start time). Then lasers and two missiles.
const std::string kShootDown =
    "wait 1000\n"
    "tap F2\n"
    "wait 200\n"
    "press F10\nwait 300\nrelease F10\n"
    "tap F2\n"
    "wait 10000\n"
    "press Alt\n"
    "tap Ctrl\n"
    "wait 1000\n"
    "tap Ctrl\n"
    "wait 500\n"
    "dump-vram launched.vram\n"
    "wait 8500\n"
    "release Alt\n";

TEST(CombatE2e, ShootDownTheFirstEnemyThenGetWornDown) {
  Game game;
  std::string script = kShootDown;
  // No ESC and no close: the battle has to end by itself. The menu then
  // waits (it ends the program after its idle time-out).
  for (int i = 0; i < 24; ++i) script += "wait 5000\ndump-text at" + std::to_string(i) + ".txt\n";
  const GameRun run = game.Run(script);
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;

  const std::string vram = run.File("launched.vram");
  ASSERT_EQ(vram.size(), 16384u);
  EXPECT_TRUE(MessageShows(vram, "Missile launched."));
  EXPECT_TRUE(MessageShows(vram, "All systems go!"));

  bool menu = false;
  for (int i = 0; i < 24 && !menu; ++i) {
    menu = ShowsMenu(run.File("at" + std::to_string(i) + ".txt"));
  }
  EXPECT_TRUE(menu) << "the battle did not end by itself";

  const std::string scores = run.File("KESTRANE.SCO");
  ASSERT_EQ(scores.size(), 462u);
  EXPECT_GE(test::ReadScoreRow(scores, 1).kills, 1);  // the first enemy, destroyed in view
  EXPECT_EQ(test::ReadScoreRow(scores, 1).deaths, 1);
}

// Battle keys only: in the menu they move the highlight or do nothing, so a
// battle that ended between two keys is simply followed by the next F2.
TEST(CombatE2e, SoakOfSingleBattlesWithFourEnemies) {
  Game game;
  Settings settings;
  settings.Enemies = 4;
  const SettingsImage image = EncodeSettings(settings);
  game.Put("KESTRANE.SET", std::string(image.begin(), image.end()));

  static constexpr const char* kKeys[] = {"Up",   "Down", "Left", "Right", "Alt",
                                          "Ctrl", "PgUp", "PgDn", "Alt",   "Ctrl"};
  std::mt19937 random(20260101);
  std::ostringstream script;
  script << "wait 1000\n";
  bool held[std::size(kKeys)] = {};
  // About 100 battles' worth of play: a new F2 every few seconds starts the
  // next battle once the last is lost (in a battle it only looks back).
  for (int step = 0; step < 40000; ++step) {
    if (step % 20 == 0) script << "tap F2\n";
    const std::size_t k = random() % std::size(kKeys);
    script << (held[k] ? "release " : "press ") << kKeys[k] << "\n";
    held[k] = !held[k];
    script << "wait " << 50 + random() % 400 << "\n";
  }
  script << "dump-text last.txt\nclose\n";
  const GameRun run = game.Run(script.str());
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  const std::string scores = run.File("KESTRANE.SCO");
  ASSERT_EQ(scores.size(), 462u);
  EXPECT_GE(test::ReadScoreRow(scores, 4).deaths, 100);
  EXPECT_GE(test::ReadScoreRow(scores, 4).kills, 0);
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(test::ReadScoreRow(scores, row).deaths, 0);
}

}  // namespace
}  // namespace kestrane::e2e
