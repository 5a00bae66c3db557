/*
 * Runs the high score screen against scripted keys and compares the text and colours it drew. View
 * puts a known pattern on the screen and saves it, then lets ViewScores run until the script's
 * Esc. The snapshot is scripted ahead of a test's own keys, so it shows the table as first drawn.
 * Row cuts one table line out of that snapshot and Line builds the text expected there.
 */
#include "screens/score_view.h"

#include <gtest/gtest.h>

#include <string>

#include "scores/scores.h"
#include "support/shell_fixture.h"

namespace kestrane {
namespace {

class ScoreViewTest : public ScreenTest {
 protected:
  // Decoding no bytes gives the fresh table that the tests start from.
  void SetUp() override { s.Scores = DecodeScores({}); }
  // The script is queued first because ViewScores returns only after reading Esc; keys must
  // therefore contain one.
  void View(const std::string& keys) {
    Keys("wait 100\n" + Snapshot() + "\n" + keys);
    FillPattern();
    SaveScreen(pc, before_);
    ViewScores(pc, s);
  }
  // Columns 12..69 of a table row, up to the frame: name, counters and score.
  std::string Row(int r) { return SnapText(12, r + 5, 58); }
  // Pads the name to 26 columns and the rest to 57, then adds the right frame, which makes the 58
  // characters Row returns. The fill counts are unsigned, so name may have at most 26 characters
  // and rest at most 31.
  static std::string Line(const std::string& name, const std::string& rest) {
    std::string line = name + std::string(26 - name.size(), ' ') + rest;
    return line + std::string(57 - line.size(), ' ') + "\xBA";
  }
  TextScreen before_{};
};

TEST_F(ScoreViewTest, FreshTable) {
  View("tap Esc");
  EXPECT_EQ(SnapText(10, 3, 60), "\xC9" + std::string(58, '\xCD') + "\xBB");
  EXPECT_EQ(SnapText(30, 4, 19), "Current High Scores");
  EXPECT_EQ(SnapText(12, 5, 53), "Against                      Kills  Deaths      Score");
  EXPECT_EQ(Row(1), Line("One   Enemy Ship", "       0       0"));
  EXPECT_EQ(Row(4), Line("Four  Enemy Ships", "       0       0"));
  // Rows without a name show just the marker, with no counters.
  for (int r = 5; r <= 14; ++r) EXPECT_EQ(Row(r), Line("\xFE", "")) << r;
  EXPECT_EQ(SnapText(30, 20, 13), "ESC  = Return");
  EXPECT_EQ(SnapText(10, 21, 60), "\xC8" + std::string(58, '\xCD') + "\xBC");
  EXPECT_EQ(SnapAttr(30, 4), Attr(Colour::kLightRed, Colour::kBlue));
  EXPECT_EQ(SnapAttr(12, 5), Attr(Colour::kYellow, Colour::kBlue));
  EXPECT_EQ(SnapAttr(12, 6), Attr(Colour::kWhite, Colour::kBlue));
  EXPECT_EQ(SnapAttr(45, 6), Attr(Colour::kWhite, Colour::kBlue));
  EXPECT_EQ(SnapAttr(30, 20), Attr(Colour::kLightCyan, Colour::kBlue));
  // Column 70 lies just right of the frame, whose last column is 69.
  EXPECT_EQ(SnapAttr(70, 10), kShadowAttr);
}

// The score is kills divided by deaths with two decimals: 7/2 gives 3.50 and 2/3 rounds to 0.67.
// With no deaths the score is left blank, so 5 and 0 show no third number. Negative counters
// divide with their signs, -40000/-3 giving 13333.33.
TEST_F(ScoreViewTest, CountersAndScores) {
  Scores& t = s.Scores;
  t.Kills[0] = 7, t.Deaths[0] = 2;
  t.Kills[1] = 1, t.Deaths[1] = 3;
  t.Kills[2] = 2, t.Deaths[2] = 3;
  t.Kills[3] = 5, t.Deaths[3] = 0;
  t.Names[4].Assign("ABCDEFGHIJKLMNOPQRSTUVWX");
  t.Kills[4] = -40000, t.Deaths[4] = -3;
  t.Names[5].Assign("bob");
  t.Kills[5] = 12345678, t.Deaths[5] = -1;
  t.Kills[6] = 9, t.Deaths[6] = 4;  // a free row: only its score
  View("tap x\ntap F1\ntap Esc");
  EXPECT_EQ(Row(1), Line("One   Enemy Ship", "       7       2       3.50"));
  EXPECT_EQ(Row(2), Line("Two   Enemy Ships", "       1       3       0.33"));
  EXPECT_EQ(Row(3), Line("Three Enemy Ships", "       2       3       0.67"));
  EXPECT_EQ(Row(4), Line("Four  Enemy Ships", "       5       0"));
  EXPECT_EQ(Row(5), Line("ABCDEFGHIJKLMNOPQRSTUVWX", "  -40000      -3   13333.33"));
  // The counters take 8 columns each and the score 11. This score needs 12 characters, so it runs
  // one column further instead of being cut.
  EXPECT_EQ(Row(6), Line("bob", "12345678      -1-12345678.00"));
  // With no counters printed, the score follows the name column directly, at column 38 instead of
  // 54.
  EXPECT_EQ(Row(7), Line("\xFE", "       2.25"));
  EXPECT_EQ(SnapText(64, 6, 1), "0");  // the score's last digit
}

TEST_F(ScoreViewTest, OnlyEscLeavesAndTheScreenComesBack) {
  // The y comes after Esc, so it must still be waiting when the screen has closed.
  View("tap x\ntap Enter\ntap F7\ntap Esc\ntype y");
  TextScreen after{};
  SaveScreen(pc, after);
  EXPECT_EQ(after, before_);
  EXPECT_EQ(ReadCh(pc, s), 'y');  // x, Enter and F7 were read inside
  EXPECT_EQ(s.Scores, DecodeScores({}));
}

}  // namespace
}  // namespace kestrane
