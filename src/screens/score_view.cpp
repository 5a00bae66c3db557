/*
 * Draws the high-score table in a box over the current screen, waits for ESC and puts the saved
 * screen back. Within a row the name has a fixed column, while counters and score are written one
 * after another from the cursor, so their order of writing makes the layout.
 */
#include "screens/score_view.h"

#include <string>

#include "platform/pc.h"
#include "scores/scores.h"
#include "screens/shell_state.h"

namespace kestrane {
namespace {

constexpr int kCounterColumn = 38;
constexpr std::size_t kCounterWidth = 8;

// The explicit length 1 is needed because kEmptyMark is a single char with no terminator.
bool IsFree(const ScoreName& name) { return name.view() == std::string_view(&kEmptyMark, 1); }

}  // namespace

void ViewScores(Pc& pc, ShellState& s) {
  HideCursor(pc);
  TextScreen saved;
  SaveScreen(pc, saved);
  DrawBox(pc, s, 10, 3, 69, 21);
  WriteText(pc, 30, 4, "Current High Scores", Attr(Colour::kLightRed, Colour::kBlue));
  WriteText(pc, 12, 5, "Against                      Kills  Deaths      Score",
            Attr(Colour::kYellow, Colour::kBlue));

  s.TextAttr = Attr(Colour::kWhite, Colour::kBlue);
  const Scores& table = s.Scores;
  for (int r = 0; r < kScoreRows; ++r) {
    const auto i = static_cast<std::size_t>(r);
    const int row = r + 6;
    WriteText(pc, 12, row, table.Names[i].view(), s.TextAttr);
    // The counters and the score follow each other from column 38; a counter
    // wider than its columns pushes what follows to the right.
    GotoXY(pc, kCounterColumn, row);
    // Counters fill columns 38 to 45 and 46 to 53, so the score starts at 54; a free row skips
    // both and its score text starts at 38.
    if (!IsFree(table.Names[i])) {
      WriteAtCursor(pc, RightAligned(std::to_string(table.Kills[i]), kCounterWidth), s.TextAttr);
      WriteAtCursor(pc, RightAligned(std::to_string(table.Deaths[i]), kCounterWidth), s.TextAttr);
    }
    WriteAtCursor(pc, FormatScore(table.Kills[i], table.Deaths[i]), s.TextAttr);
  }
  WriteText(pc, 30, 20, "ESC  = Return", Attr(Colour::kLightCyan, Colour::kBlue));

  while (ReadCh(pc, s) != Code::kEsc) {
  }

  RestoreScreen(pc, saved);
}

}  // namespace kestrane
