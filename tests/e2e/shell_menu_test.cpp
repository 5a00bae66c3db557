// The whole program, headless on the virtual clock: the main menu over the
// start-up screen, its keys, saving the settings, and the two ways it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_game.h"
#include "support/files.h"

namespace kestrane::e2e {
namespace {

const std::string kBlank(80, ' ');

// `cells` is the width on screen, passed in because size() counts bytes and a box character takes
// three in UTF-8. `left` must be 24 wide: 24 + 30 + 26 = 80. More than 56 cells would turn the
// negative count into a huge size.
std::string Pad(const std::string& left, const std::string& utf8, int cells) {
  return left + utf8 + std::string(static_cast<std::size_t>(80 - 24 - cells), ' ');
}

// std::string(n, c) repeats a single char, while "═" is three bytes: Repeat("═", 28) gives 84
// bytes for 28 cells. Zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The text dump of the start-up screen with the menu drawn on it.
std::vector<std::string> MenuText() {
  const std::string indent(24, ' ');
  const char* items[8] = {"Instructions     (F1)", "Play Kestrane    (F2)", "Line Settings    (F3)",
                          "War Settings     (F4)", "Save Settings    (F5)", "Terminal         (F6)",
                          "View Scores      (F7)", "Quit to DOS      (F8)"};
  std::vector<std::string> lines(25, kBlank);
  lines[7] = Pad(indent, "╔" + Repeat("═", 28) + "╗", 30);
  for (int i = 0; i < 8; ++i) {
    // 1 + 4 + 21 + 3 + 1 makes the 30 cells, so each item must stay 21 characters long.
    lines[static_cast<std::size_t>(8 + i)] =
        Pad(indent, "║    " + std::string(items[i]) + "   ║", 30);
  }
  lines[16] = Pad(indent, "╚" + Repeat("═", 28) + "╝", 30);
  return lines;
}

// The attribute dump with line `highlight` lit.
std::vector<std::string> MenuAttr(int highlight) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) {
    std::string line;
    for (int column = 1; column <= 80; ++column) {
      std::string cell = "07";
      const bool frame = row >= 8 && row <= 17 && column >= 25 && column <= 54;
      if (frame) cell = "1e";
      // Overrides the frame colour. Highlight 1 to 8 lights rows 9 to 16, between the side
      // borders, which keep 1e.
      if (row == 8 + highlight && column >= 26 && column <= 53) cell = "43";
      // The shadow falls one column right of the box and one row below it, so it begins at row 9
      // and column 26.
      if ((column == 55 && row >= 9 && row <= 17) || (row == 18 && column >= 26 && column <= 55))
        cell = "0e";
      // Two digits and a space per cell put column c at offset 3 * (c - 1); the sleep message test
      // relies on this.
      line += (column > 1 ? " " : "") + cell;
    }
    rows.push_back(line);
  }
  return rows;
}

TEST(ShellMenu, IsDrawnExactlyOverTheStartUpScreen) {
  Game game;
  const GameRun run = game.Run(
      "wait 300\n"
      "dump-text menu.txt\n"
      "dump-attr menu.attr\n"
      "tap Esc\n");
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(Lines(run.File("menu.txt")), MenuText());
  EXPECT_EQ(Lines(run.File("menu.attr")), MenuAttr(1));
}

// Each dump goes on from where the last one left the light: Up from 1 to 8, H to 7, then two Downs
// by way of 8 back to 1, so wrapping is tried in both directions.
TEST(ShellMenu, UpOnTheFirstLineLightsTheLastAndATypedHMovesUp) {
  Game game;
  const GameRun run = game.Run(
      "wait 300\n"
      "tap Up\n"
      "wait 100\n"
      "dump-attr up.attr\n"
      "type H\n"
      "wait 100\n"
      "dump-attr h.attr\n"
      "tap Down\n"
      "tap Down\n"
      "wait 100\n"
      "dump-attr down.attr\n"
      "tap Esc\n");
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(Lines(run.File("up.attr")), MenuAttr(8));
  EXPECT_EQ(Lines(run.File("h.attr")), MenuAttr(7));
  EXPECT_EQ(Lines(run.File("down.attr")), MenuAttr(1));
}

TEST(ShellMenu, EscEndsAtOnceWithTheStartUpScreenBack) {
  Game game;
  const GameRun run = game.Run(
      "wait 300\n"
      "tap Esc\n"
      "at-exit dump-text end.txt\n"
      "at-exit dump-attr end.attr\n");
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(Lines(run.File("end.txt")), std::vector<std::string>(25, kBlank));
  const std::vector<std::string> attr = Lines(run.File("end.attr"));
  // Without the size check an empty dump would pass, since the loop below would not run.
  ASSERT_EQ(attr.size(), 25u);
  for (const std::string& row : attr) EXPECT_EQ(row.find_first_not_of("07 "), std::string::npos);
  // Nothing saved, so no settings file comes into being.
  EXPECT_FALSE(run.Has("KESTRANE.SET"));
}

TEST(ShellMenu, F5WritesThe36BytesOfTheSettingsFile) {
  struct Case {
    std::vector<std::string> args;
    std::string given;     // the file named, put there before the run
    std::string written;   // the file that F5 writes
    std::string expected;  // its bytes
  };
  std::string longer = test::DefaultSettingsFile();
  longer[3] = 3;  // Enemies 3
  // Four bytes past the 36 of the format, to see that saving leaves them off.
  longer += "tail";
  std::string mended = test::DefaultSettingsFile();
  mended[3] = 9;                       // Enemies out of range: loads as 1
  mended[4] = static_cast<char>(200);  // codename length: 24
  std::string mendedSaved = mended;
  mendedSaved[3] = 1;
  mendedSaved[4] = 24;
  // The last case expects two names on the command line to be passed over: defaults go to
  // KESTRANE.SET although MY.SET holds Enemies 3.
  const Case cases[] = {
      {{}, "", "KESTRANE.SET", test::DefaultSettingsFile()},
      {{"MY.SET"}, longer, "MY.SET", longer.substr(0, 36)},
      {{"MY.SET"}, mended, "MY.SET", mendedSaved},
      {{"MY.SET", "OTHER.SET"}, longer, "KESTRANE.SET", test::DefaultSettingsFile()},
  };
  for (const Case& c : cases) {
    Game game;
    // front() needs an argument, so a case with a given file must name it first.
    if (!c.given.empty()) game.Put(c.args.front(), c.given);
    const GameRun run = game.Run(
        "wait 300\n"
        "tap F5\n"
        "wait 100\n"
        "tap Esc\n",
        c.args);
    EXPECT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_EQ(run.File(c.written), c.expected) << c.written;
  }
}

TEST(ShellMenu, ClosingTheWindowEndsThroughTheNormalExit) {
  std::string door = test::DefaultSettingsFile();
  door[34] = 1;  // BbsDoor: the question box takes the close as "yes"
  // No key is tapped, so the close alone has to end each run, with and without the question box.
  for (const std::string& settings : {test::DefaultSettingsFile(), door}) {
    Game game;
    game.Put("KESTRANE.SET", settings);
    const GameRun run = game.Run(
        "wait 300\n"
        "close\n"
        "at-exit dump-text end.txt\n");
    EXPECT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_EQ(Lines(run.File("end.txt")), std::vector<std::string>(25, kBlank));
    EXPECT_TRUE(run.Has("KESTRANE.SCO"));  // the score table is written at exit
  }
}

TEST(ShellMenu, UntouchedMenuEndsWithTheSleepMessageAboveTheStartUpCursor) {
  Game game;
  // The script presses nothing and only asks for dumps at exit, so the run ends by the menu's own
  // time limit.
  const GameRun run = game.Run(
      "at-exit dump-text end.txt\n"
      "at-exit dump-attr end.attr\n",
      {}, "12:00:30");
  EXPECT_EQ(run.exitCode, 0);
  std::vector<std::string> text(25, kBlank);
  text[0] = "   2-minute sleep time exceeded!   " + std::string(45, ' ');
  EXPECT_EQ(Lines(run.File("end.txt")), text);
  const std::vector<std::string> attr = Lines(run.File("end.attr"));
  ASSERT_EQ(attr.size(), 25u);
  EXPECT_EQ(attr[0].substr(0, 35 * 3), Repeat("4f ", 35));
  // Offset 105 is column 36, the first cell after the 35 of the message, and must be 07 again.
  EXPECT_EQ(attr[0].substr(35 * 3, 2), "07");
  EXPECT_EQ(attr[1].find_first_not_of("07 "), std::string::npos);
  EXPECT_NE(run.stderrText.find("2-minute sleep time exceeded!"), std::string::npos);
}

}  // namespace
}  // namespace kestrane::e2e
