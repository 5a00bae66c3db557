/*
 * Lays a full page of fixed text over the current screen, waits for a key and puts the old screen
 * back. Lines of kSettingsHelp carry their own row and colour, while those of kBattleKeys are
 * placed by index alone. The left half is drawn before the right, and stale keys are dropped
 * before the wait.
 */
#include "screens/instructions.h"

#include <array>
#include <string_view>

#include "platform/pc.h"
#include "platform/version.h"
#include "screens/shell_state.h"

namespace kestrane {
namespace {

// The row is an absolute screen row, so a blank line such as row 13 is made by leaving its number
// out. The colour is the foreground only; blue is added when the line is drawn.
struct HelpLine {
  int row;
  std::uint8_t colour;
  std::string_view text;
};

constexpr auto kTitle = Join("                        K E S T R A N E  Version ", kProgramVersion);

constexpr std::uint8_t kHeading = Colour::kGreen;
constexpr std::uint8_t kBody = Colour::kYellow;

// The left half below the rule, rows 6..24.
constexpr std::array<HelpLine, 17> kSettingsHelp = {{
    {6, kHeading, "  Line Settings"},
    {7, kBody, "   Port: Your Com port, COM1 to COM4."},
    {8, kBody, "   Baud: Baudrate of your connection."},
    {9, kBody, "         Check = detect automatically."},
    {10, kBody, "   Connect Mode: How Kestrane tries"},
    {11, kBody, "         to use the line."},
    {12, kBody, "   Dial: Depends on your phoneline."},
    {14, kHeading, "  War Settings"},
    {15, kBody, "   War Mode: Are you playing alone or"},
    {16, kBody, "         with a friend through a line."},
    {17, kBody, "   Key Damp: Frictionless rotating on"},
    {18, kBody, "         or off. \"Yes\" is easier."},
    {19, kBody, "   Framerate: Speed of the game."},
    {20, kBody, "   Enemies: max. number of enemies"},
    {21, kBody, "         when playing Single."},
    {22, kBody, "   Codename: Who are you? "},
    {24, Colour::kLightRed,
     "   For a complete documentation please see KESTRANE.DOC and KESTTECH.DOC    "},
}};

// The right half from column 45, rows 6..20; the arrows are CP437 24..27.
constexpr std::array<std::string_view, 15> kBattleKeys = {
    "F1   = Front view on screen", "F2   = Rear view on screen",
    "F3   = Left view on screen",  "F4   = Right view on screen",
    "PgDn = F9  = Decrease Speed", "PgUp = F10 = Increase Speed",
    "\x18    = Dive (nose down)",  "\x19    = Climb (nose up)",
    "\x1A    = Roll clockwise",    "\x1B    = Roll counter-clockwise",
    "Alt  = Fire Lasers",          "Ctrl = Fire Missile",
    "ESC  = Surrender! (Quit)",    "Any key not listed above will",
    "be sent to your opponent.",
};

constexpr char kRule = '\xC4';  // ─

}  // namespace

void Instructions(Pc& pc, ShellState& s) {
  TextScreen saved;
  SaveScreen(pc, saved);
  HideCursor(pc);

  s.TextAttr = Attr(Colour::kWhite, Colour::kBlue);
  for (int row = 1; row <= kScreenRows; ++row) {
    WriteCells(pc, 1, row, ' ', kScreenColumns, s.TextAttr);
  }
  WriteText(pc, 1, 1, kTitle.view(), s.TextAttr);
  WriteText(pc, 1, 4, "  Quick Summary of menu functions", s.TextAttr);
  WriteText(pc, 44, 4, "Keys used in the actual game", s.TextAttr);
  WriteCells(pc, 3, 5, kRule, 36, s.TextAttr);
  WriteCells(pc, 44, 5, kRule, 35, s.TextAttr);
  // In rows 6..20 a line must end before column 45, or the key list drawn next covers its tail.
  // Row 24 lies below that list and may run the full width.
  for (const HelpLine& line : kSettingsHelp)
    WriteText(pc, 1, line.row, line.text, Attr(line.colour, Colour::kBlue));

  // Entry i lands on row 6 + i, so the 15 entries end on row 20. Two more would reach the closing
  // line on row 22.
  for (std::size_t i = 0; i < kBattleKeys.size(); ++i)
    WriteText(pc, 45, 6 + static_cast<int>(i), kBattleKeys[i],
              Attr(Colour::kLightMagenta, Colour::kBlue));
  s.TextAttr = Attr(Colour::kRed, Colour::kBlue);
  WriteText(pc, 45, 22, "So Enjoy! (I do, at least...)", s.TextAttr);

  // Has to come before the read, or a key typed ahead would close the page at once.
  FlushKeys(pc, s);
  // Any code closes the screen; an extended key's scan code stays for the
  // menu to read.
  ReadCode(pc, s);

  RestoreScreen(pc, saved);
}

}  // namespace kestrane
