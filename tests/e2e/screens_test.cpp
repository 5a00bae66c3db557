// The shell's own screens in the whole program: opened from the menu, drawn
// as expected, and the menu back unchanged after each.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/run_game.h"
#include "support/files.h"

namespace kestrane::e2e {
namespace {

std::string Expected(const std::string& name) {
  std::ifstream in(std::filesystem::path(KESTRANE_SOURCE_DIR) / "tests/e2e/screens" / name,
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Dumps the menu, opens a screen with `open`, dumps it, leaves it with
// `leave`, dumps the menu again, quits.
std::string ScreenScript(const std::string& open, const std::string& leave) {
  return "wait 500\n"
         "dump-text menu.txt\ndump-attr menu.attr\n" +
         open +
         "\nwait 300\n"
         "dump-text screen.txt\ndump-attr screen.attr\n" +
         leave +
         "\nwait 300\n"
         "dump-text after.txt\ndump-attr after.attr\n"
         "tap Esc\n";
}

void ExpectScreen(const GameRun& run, const std::string& golden) {
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(run.File("screen.txt"), Expected(golden + ".txt"));
  EXPECT_EQ(run.File("screen.attr"), Expected(golden + ".attr"));
  EXPECT_EQ(run.File("after.txt"), run.File("menu.txt"));
  EXPECT_EQ(run.File("after.attr"), run.File("menu.attr"));
}

// A hand-made table: scores to round, a negative counter, a counter above 16
// bits, an overlong name length, a free row with counters, duel rows unsorted.
std::string CraftedScores() {
  using test::DeathsAt;
  using test::KillsAt;
  using test::Put32;
  using test::PutName;
  std::string bytes(test::kScoreFileBytes, '\0');
  Put32(bytes, KillsAt(1), 7);
  Put32(bytes, DeathsAt(1), 2);
  Put32(bytes, KillsAt(2), 1);
  Put32(bytes, DeathsAt(2), 3);
  Put32(bytes, KillsAt(3), 2);
  Put32(bytes, DeathsAt(3), 3);
  Put32(bytes, KillsAt(4), 5);
  PutName(bytes, 1, 5, "Other");  // rows 1..4 keep their fixed names
  PutName(bytes, 5, 3, "bob");
  Put32(bytes, KillsAt(5), 40000);
  Put32(bytes, DeathsAt(5), 3);
  PutName(bytes, 6, 4, "Anna");
  Put32(bytes, KillsAt(6), -12);
  Put32(bytes, DeathsAt(6), 4);
  PutName(bytes, 7, 200, "anna with a long name he");
  Put32(bytes, KillsAt(7), 1);
  Put32(bytes, KillsAt(10), 9);  // row 10: free, with counters
  Put32(bytes, DeathsAt(10), 4);
  return bytes;
}

TEST(Screens, InstructionsFromF1) {
  Game game;
  ExpectScreen(game.Run(ScreenScript("tap F1", "tap Space")), "instructions");
}

TEST(Screens, InstructionsFromEnterOnLine1LeftWithDown) {
  Game game;
  const GameRun run = game.Run(ScreenScript("tap Enter", "tap Down"));
  EXPECT_EQ(run.File("screen.txt"), Expected("instructions.txt"));
  // Down's scan code went on to the menu: line 2 is highlighted.
  const auto attrs = Lines(run.File("after.attr"));
  ASSERT_EQ(attrs.size(), 25u);
  EXPECT_EQ(attrs[9].substr(3 * 25, 2), "43");
  EXPECT_EQ(attrs[8].substr(3 * 25, 2), "1e");
}

TEST(Screens, WarSettingsFromF4) {
  Game game;
  ExpectScreen(game.Run(ScreenScript("tap F4", "tap Esc")), "war_settings");
}

TEST(Screens, ScoreViewFromF7WithACraftedFile) {
  Game game;
  game.Put("KESTRANE.SCO", CraftedScores());
  const GameRun run = game.Run(ScreenScript("tap F7", "tap Space\ntap Esc"));
  ExpectScreen(run, "score_view");

  // Written back at exit, sorted: Anna, anna..., bob, then the free rows.
  const std::string saved = run.File("KESTRANE.SCO");
  ASSERT_EQ(saved.size(), 462u);
  auto name = [&](int row) { return test::ReadScoreRow(saved, row).name; };
  auto kills = [&](int row) { return test::ReadScoreRow(saved, row).kills; };
  EXPECT_EQ(name(1), "One   Enemy Ship");
  EXPECT_EQ(kills(1), 7);
  EXPECT_EQ(name(5), "Anna");
  EXPECT_EQ(kills(5), -12);
  EXPECT_EQ(name(6), "anna with a long name he");
  EXPECT_EQ(name(7), "bob");
  EXPECT_EQ(kills(7), 40000);
  for (int row = 8; row <= 14; ++row) EXPECT_EQ(name(row), "\xFE") << row;
  EXPECT_EQ(kills(10), 9);  // equal names keep their order: the free row stays
}

TEST(Screens, ScoreFileIsWrittenAtExitWithoutBattles) {
  Game game;
  const GameRun run = game.Run("wait 300\ntap Esc\n");
  EXPECT_EQ(run.exitCode, 0);
  const std::string saved = run.File("KESTRANE.SCO");
  ASSERT_EQ(saved.size(), 462u);
  EXPECT_EQ(saved.substr(0, 112), std::string(112, '\0'));
  EXPECT_EQ(saved.substr(112, 17), std::string("\x10") + "One   Enemy Ship");
  EXPECT_EQ(saved.substr(112 + 25 * 13, 2), "\x01\xFE");
}

TEST(Screens, WarSettingsChangedAndSavedWithF5) {
  Game game;
  const GameRun run = game.Run(
      "wait 500\ntap F4\n"
      "tap Right\ntap Enter\n"            // Duel
      "tap Down\ntap Enter\n"             // Key Damp No
      "tap Down\ntap Right\ntap Enter\n"  // 18 Hz
      "tap Down\ntap Left\ntap Enter\n"   // Enemies 4
      "tap Down\n"                        // the codename editor
      "tap Right\ntap Right\ntap Right\n"
      "press Ctrl\ntap End\nrelease Ctrl\n"  // delete to the end: "Ano"
      "type x\n"
      "tap Left\ntap Left\n"
      "press Alt\ntap KpEnter\nrelease Alt\n"  // delete to the end: "An"
      "tap Insert\ntype Y\ntap Enter\n"        // "AnY"
      "tap Esc\nwait 200\n"
      "tap F5\nwait 200\ntap Esc\n");
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  const std::string set = run.File("KESTRANE.SET");
  ASSERT_EQ(set.size(), 36u);
  EXPECT_EQ(set.substr(0, 5), std::string("\x01\x00\x01\x04\x03", 5));
  // The codename's bytes beyond its length are written as they lie.
  EXPECT_EQ(set.substr(5, 9), "AnYxymous");
  EXPECT_EQ(set.substr(29, 7), std::string("\x01\x00\x00\x00\x00\x00T", 7));
}

TEST(Screens, CodenameTypedBeyondTheUsKeysIsSavedInCp437) {
  Game game;
  const GameRun run = game.Run(
      "wait 500\ntap F4\n"
      "tap Up\n"                             // the codename editor
      "press Ctrl\ntap End\nrelease Ctrl\n"  // delete to the end: ""
      "type Z\u00fcrich\n"
      "tap Enter\ntap Esc\nwait 200\n"
      "tap F5\nwait 200\ntap Esc\n");
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  const std::string set = run.File("KESTRANE.SET");
  ASSERT_EQ(set.size(), 36u);
  EXPECT_EQ(set.substr(4, 7), "\x06Z\x81rich");
}

TEST(Screens, ClosingTheWindowLeavesEveryScreenInOrder) {
  for (const char* open : {"tap F1", "tap F4", "tap F4\ntap Up\ntype Q", "tap F7"}) {
    Game game;
    const GameRun run = game.Run(std::string("wait 300\n") + open + "\nwait 300\nclose\n");
    EXPECT_EQ(run.exitCode, 0) << open << run.stderrText;
    EXPECT_EQ(run.File("KESTRANE.SCO").size(), 462u) << open;
  }
}

}  // namespace
}  // namespace kestrane::e2e
