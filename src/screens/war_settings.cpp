/*
 * Runs a dialog of five rows in which the arrow keys move a highlight and Enter stores the
 * highlighted option. Each pass of the loop redraws the values from the settings, lays the
 * highlight over one option and then handles one key. Row and column count from 1 and pick the
 * option from a table, and the column also gives the number to be stored. The codename row has no
 * options: an edit field takes over there and reports how to move on.
 */
#include "screens/war_settings.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/pc.h"
#include "screens/shell_state.h"
#include "textui/edit_field.h"

namespace kestrane {
namespace {

constexpr int kRows = 5;
constexpr int kCodenameRow = 5;
constexpr int kValueColumn = 34;
constexpr int kFirstRow = 9;  // screen row of dialog row 1

constexpr std::uint8_t kFrameAttr = Attr(Colour::kYellow, Colour::kBlue);
constexpr std::uint8_t kOptionAttr = Attr(Colour::kWhite, Colour::kBlue);
constexpr std::uint8_t kHighlightAttr = Attr(Colour::kCyan, Colour::kRed);

constexpr std::array<std::string_view, 5> kLabels = {
    "\xBA  War Mode :                          \xBA",
    "\xBA  Key Damp :                          \xBA",
    "\xBA  Framerate:                          \xBA",
    "\xBA  Enemies  :                          \xBA",
    "\xBA  Codename :                          \xBA",
};

// The options of rows 1..4 as the highlight writes them, and their columns.
struct Option {
  std::string_view text;
  int column;
};
// Texts and columns must match the plain options in DrawValues, which wipe the old highlight by
// overwriting it. Unfilled entries have empty text and column 0; kOptionCount keeps the highlight
// off them.
constexpr std::array<std::array<Option, 4>, 4> kOptions = {{
    {{{"Single", 43}, {"Duel  ", 50}}},
    {{{"No ", 43}, {"Yes", 50}}},
    {{{"Fast", 43}, {" 18 ", 48}, {" 9  ", 53}}},
    {{{"1", 43}, {"2", 46}, {"3", 49}, {"4", 52}}},
}};
// Options per row; the codename row wraps its (unseen) Col as Enemies does.
constexpr std::array<int, kRows> kOptionCount = {2, 2, 3, 4, 4};

void DrawFrame(Pc& pc) {
  WriteFrameLine(pc, 20, 7, Frame::kTopLeft, 38, Frame::kTopRight, kFrameAttr);
  for (int row = 8; row <= 15; ++row) {
    WriteCells(pc, 20, row, Frame::kVertical, 1, kFrameAttr);
    WriteCells(pc, 21, row, ' ', 38, kFrameAttr);
    WriteCells(pc, 59, row, Frame::kVertical, 1, kFrameAttr);
  }
  for (std::size_t i = 0; i < kLabels.size(); ++i) {
    WriteText(pc, 20, kFirstRow + static_cast<int>(i), kLabels[i], kFrameAttr);
  }
  WriteFrameLine(pc, 20, 16, Frame::kBottomLeft, 38, Frame::kBottomRight, kFrameAttr);
  // The shadow lies one cell right of and below the box, whose borders are at columns 20 and 59
  // and rows 7 and 16.
  for (int row = 8; row <= 16; ++row) WriteCells(pc, 60, row, ' ', 1, kShadowAttr);
  WriteCells(pc, 21, 17, ' ', 40, kShadowAttr);

  WriteText(pc, 34, 8, "War Settings", Attr(Colour::kLightRed, Colour::kBlue));
  const std::uint8_t help = Attr(Colour::kLightCyan, Colour::kBlue);
  WriteText(pc, 22, 15, "\x18\x19\x1A\x1B = Move", help);
  WriteText(pc, 34, 15, "\x11\xD9 = Select", help);
  WriteText(pc, 46, 15, "ESC = Return", help);
}

// Values are padded to the longest of their row, so that "9 Hz " fully covers "18 Hz" when the
// setting changes.
void DrawValues(Pc& pc, const Settings& set) {
  WriteText(pc, kValueColumn, 9, set.WarMode == kWarDuel ? "Duel  " : "Single", kFrameAttr);
  WriteText(pc, kValueColumn, 10, set.KeyDamp == 1 ? "Yes" : "No ", kFrameAttr);
  WriteText(pc, kValueColumn, 11,
            set.FrameRate == kFrameFast   ? "Fast "
            : set.FrameRate == kFrame18Hz ? "18 Hz"
                                          : "9 Hz ",
            kFrameAttr);
  WriteText(pc, kValueColumn, 12, std::to_string(set.Enemies), kFrameAttr);
  WriteText(pc, kValueColumn, 13, set.Codename.view(), kFrameAttr);

  WriteText(pc, 43, 9, "Single", kOptionAttr);
  WriteText(pc, 50, 9, "Duel  ", kOptionAttr);
  WriteText(pc, 43, 10, "No ", kOptionAttr);
  WriteText(pc, 50, 10, "Yes", kOptionAttr);
  WriteText(pc, 43, 11, "Fast", kOptionAttr);
  WriteText(pc, 48, 11, " 18 ", kOptionAttr);
  WriteText(pc, 53, 11, " 9  ", kOptionAttr);
  WriteText(pc, 43, 12, "1  2  3  4 ", kOptionAttr);
}

// The first three settings count from 0 and Enemies from 1: column 2 stores FrameRate 1, which is
// 18 Hz, but Enemies 2. The order of the options in kOptions must therefore follow the setting
// constants.
void Store(Settings& set, int row, int col) {
  const auto value = static_cast<std::uint8_t>(col - 1);
  switch (row) {
    case 1:
      set.WarMode = value;
      break;
    case 2:
      set.KeyDamp = value;
      break;
    case 3:
      set.FrameRate = value;
      break;
    case 4:
      set.Enemies = static_cast<std::uint8_t>(col);
      break;
    default:
      break;  // the codename is stored as it is typed
  }
}

}  // namespace

void WarSettings(Pc& pc, ShellState& s) {
  TextScreen saved;
  SaveScreen(pc, saved);
  DrawFrame(pc);
  s.TextAttr = kFrameAttr;

  int row = 1;
  int col = 1;
  std::uint8_t key = 0;
  do {
    DrawValues(pc, s.Settings);
    s.TextAttr = kHighlightAttr;
    // ESC in the codename's field leaves the whole dialog.
    bool escaped = false;
    if (row == kCodenameRow) {
      // The field edits the setting itself, so there is no separate store step. Its 24 characters
      // from column 34 end at 57, inside the right border.
      const FieldExit exit = EditField(pc, s, s.Settings.Codename, kValueColumn, 13,
                                       static_cast<int>(kCodenameLength));
      // A change of +1 from row 5 gives 6, which wraps to 1; a change of -1 gives 4, so no lower
      // check is needed here.
      row += exit.rowChange;
      escaped = exit.escaped;
      if (row > kRows) row = 1;
      col = 1;
      s.TextAttr = kHighlightAttr;
    }
    // Tested again rather than joined as an else, because the field may just have moved the row;
    // the new row then gets its highlight before the next key is read.
    if (row != kCodenameRow) {
      const Option& option =
          kOptions[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
      WriteText(pc, option.column, kFirstRow + row - 1, option.text, s.TextAttr);
    }
    // An ESC taken by the field is passed on as the key, so the loop ends without waiting for
    // another one.
    key = escaped ? Code::kEsc : ReadCh(pc, s);

    // Looked up after the field's row change, so that Left and Right wrap by the row now in force:
    // on Framerate, Right goes from column 3 to 1.
    const int count = kOptionCount[static_cast<std::size_t>(row - 1)];
    switch (key) {
      case Code::kEnter:
        Store(s.Settings, row, col);
        break;
      case Code::kUp:
        row = row == 1 ? kRows : row - 1;
        // Rows differ in their number of options, so a column kept from Enemies, say 4, could lie
        // outside the new row.
        col = 1;
        break;
      case Code::kDown:
        row = row == kRows ? 1 : row + 1;
        col = 1;
        break;
      case Code::kLeft:
        col = col == 1 ? count : col - 1;
        break;
      case Code::kRight:
        col = col == count ? 1 : col + 1;
        break;
      default:
        break;
    }
  } while (key != Code::kEsc);

  RestoreScreen(pc, saved);
}

}  // namespace kestrane
