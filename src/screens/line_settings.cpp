/*
 * Offers port, speed, connect mode and dial type in four columns and applies each pick as Enter is
 * pressed. LineSettings redraws everything, reads one key, then moves the cursor or calls Choose,
 * which changes the shared settings and the port. ESC therefore only leaves and takes nothing
 * back. Columns and rows count from 1, so table lookups subtract 1.
 */
#include "screens/line_settings.h"

#include <array>
#include <string>
#include <string_view>

#include "link/com.h"
#include "platform/pc.h"
#include "screens/shell_state.h"

namespace kestrane {

namespace {

constexpr std::array<std::string_view, 4> kPortEntries = {" COM1 ", " COM2 ", " COM3 ", " COM4 "};
// 0 stands for Check: it is stored as the speed, but the port is not programmed with it.
constexpr std::array<std::uint16_t, 8> kBaudList = {0, 300, 600, 1200, 2400, 4800, 9600, 19200};
constexpr std::array<std::string_view, 3> kConnectEntries = {"Direct line", "Hayes modem",
                                                             "BBS \"door\" "};
constexpr std::array<std::string_view, 2> kDialEntries = {"Tone ", "Pulse"};
// Must match the lengths of the tables above, since Entry does not check its row.
constexpr std::array<int, 4> kEntryCount = {4, 8, 3, 2};
constexpr std::array<int, 4> kEntryColumn = {24, 31, 38, 52};

std::string BaudText(std::uint16_t baud) {
  return baud == 0 ? std::string("Check") : RightAligned(std::to_string(baud), 5);
}

std::string Entry(int col, int row) {
  const auto n = static_cast<std::size_t>(row - 1);
  switch (col) {
    case 1:
      return std::string(kPortEntries[n]);
    case 2:
      return BaudText(kBaudList[n]);
    case 3:
      return std::string(kConnectEntries[n]);
    default:
      return std::string(kDialEntries[n]);
  }
}

void DrawValues(Pc& pc, const Settings& settings) {
  // Each part has a fixed width, so a new line covers the old one without clearing. Column 20 is
  // the box's left border, which is why the line begins with it.
  std::string line =
      std::string(1, Frame::kVertical) + "    COM" + std::to_string(settings.Port) + "  ";
  line += settings.Baud == 0 ? std::string("Check  ") : BaudText(settings.Baud) + "  ";
  line += settings.HayesModem == 1 ? kConnectEntries[1]
          : settings.BbsDoor == 1  ? kConnectEntries[2]
                                   : kConnectEntries[0];
  line += settings.DialType == 'T' ? "   Tone " : "   Pulse";
  WriteText(pc, 20, 9, line, Attr(Colour::kYellow, Colour::kBlue));
}

void DrawEntries(Pc& pc, int col, int row) {
  for (int c = 1; c <= 4; ++c) {
    for (int r = 1; r <= kEntryCount[static_cast<std::size_t>(c - 1)]; ++r) {
      WriteText(pc, kEntryColumn[static_cast<std::size_t>(c - 1)], r + 10, Entry(c, r),
                Attr(Colour::kWhite, Colour::kBlue));
    }
  }
  // Drawn last, over its plain copy; redrawing the other entries plain is what removes the
  // previous highlight.
  WriteText(pc, kEntryColumn[static_cast<std::size_t>(col - 1)], row + 10, Entry(col, row),
            Attr(Colour::kCyan, Colour::kRed));
}

void Choose(Pc& pc, ShellState& s, int col, int row) {
  Settings& settings = s.Settings;
  switch (col) {
    case 1: {
      settings.Port = static_cast<std::uint16_t>(row);
      // The old port is closed before the new one opens. The new port's current speed then
      // replaces settings.Baud, so a speed picked earlier is dropped.
      ComClose(pc, s.Com);
      ComOpen(pc, s.Com, settings.Port, kRxXoffLevel, kRxXonLevel);
      s.CurrentLine = ComGetLine(pc, s.Com);
      settings.Baud = s.CurrentLine.Baud;
      break;
    }
    case 2:
      settings.Baud = kBaudList[static_cast<std::size_t>(row - 1)];
      break;
    case 3:
      // Both flags are written on each pick, so at most one is 1; row 1 clears both.
      settings.HayesModem = row == 2 ? 1 : 0;
      settings.BbsDoor = row == 3 ? 1 : 0;
      break;
    default:
      settings.DialType = row == 1 ? 'T' : 'P';
      break;
  }
  // Reached after every pick, even a change of dial type.
  if (settings.Baud != 0) ComSetLine(pc, s.Com, settings.Baud, 8, 1, 'N');
}

}  // namespace

void LineSettings(Pc& pc, ShellState& s) {
  TextScreen saved{};
  SaveScreen(pc, saved);
  DrawBox(pc, s, 20, 6, 59, 20);
  WriteText(pc, 29, 7, "Current Line Settings", Attr(Colour::kLightRed, Colour::kBlue));
  WriteText(pc, 25, 8, "Port   Baud  Connect mode  Dial", Attr(Colour::kYellow, Colour::kBlue));
  const std::uint8_t help = Attr(Colour::kLightCyan, Colour::kBlue);
  WriteText(pc, 43, 16, "\x18\x19\x1A\x1B = Move", help);
  WriteText(pc, 43, 17, "\x11\xD9   = Select", help);
  WriteText(pc, 43, 18, "ESC  = Return", help);

  int col = 1, row = 1;
  std::uint8_t key = 0;
  do {
    DrawValues(pc, s.Settings);
    DrawEntries(pc, col, row);
    key = ReadCh(pc, s);
    const int entries = kEntryCount[static_cast<std::size_t>(col - 1)];
    switch (key) {
      case Code::kLeft:
        col = col == 1 ? 4 : col - 1;
        // Columns differ in length, so the row starts over: row 8 of the speeds has no counterpart
        // among the two dial types.
        row = 1;
        break;
      case Code::kRight:
        col = col == 4 ? 1 : col + 1;
        row = 1;
        break;
      case Code::kUp:
        row = row == 1 ? entries : row - 1;
        break;
      case Code::kDown:
        row = row == entries ? 1 : row + 1;
        break;
      case Code::kEnter:
        Choose(pc, s, col, row);
        break;
      default:
        break;
    }
  } while (key != Code::kEsc);

  RestoreScreen(pc, saved);
  // Set on leaving, once the connect mode is final; choosing another mode later does not clear it
  // here.
  if (IsDoor(s)) s.ServerMode = true;
}

}  // namespace kestrane
