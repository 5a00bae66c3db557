#include "shell/shell.h"

#include "link/com.h"
#include "platform/pc.h"
#include "platform/version.h"
#include "screens/instructions.h"
#include "screens/line_settings.h"
#include "screens/play.h"
#include "screens/score_view.h"
#include "screens/terminal.h"
#include "screens/war_settings.h"

namespace kestrane {
namespace {

constexpr std::array<std::string_view, kMenuLines - 1> kMenuItems = {
    "    Instructions     (F1)   ", "    Play Kestrane    (F2)   ", "    Line Settings    (F3)   ",
    "    War Settings     (F4)   ", "    Save Settings    (F5)   ", "    Terminal         (F6)   ",
    "    View Scores      (F7)   ",
};
constexpr std::string_view kBackToBbs = "    Back to BBS      (F8)   ";
constexpr std::string_view kQuitToDos = "    Quit to DOS      (F8)   ";

constexpr auto kDoorStartedText =
    Join("\n\rKestranC v. ", kProgramVersion, " started. Select \"Play Kestrane\" on your end!\n");
constexpr std::string_view kDoorStarted = kDoorStartedText.view();
constexpr std::string_view kDoorHowToQuit = "(Or enter Ctrl-X to quit back to the BBS)\n";
constexpr std::string_view kDoorQuitting = "\n\rKestranC quitting, wait...\n";
constexpr std::string_view kSleepMessage = "   2-minute sleep time exceeded!   ";
constexpr std::string_view kCarrierMessage = "Carrier signal lost during Kestrane!";

constexpr std::array<std::string_view, 5> kConfirmText = {
    "Are you sure? (Y/N)",  "(If you quit without", " telling the other",
    " side, your BBS will", " probably hang!!!!)",
};

bool CarrierChanged(const ShellState& s) {
  return (s.ModemStatus & kCarrierDetect) != s.StartCarrier;
}

// The time of day, its minute kept.
TimeOfDay ReadClock(Pc& pc, ShellState& s) {
  const TimeOfDay now = pc.GetTime();
  s.LastMinute = static_cast<std::int16_t>(now.minute);
  return now;
}

// The start of the minute after `t`.
TimeOfDay NextMinute(const TimeOfDay& t) {
  const int minutes = (t.hour * 60 + t.minute + 1) % (24 * 60);
  return {minutes / 60, minutes % 60, 0, 0};
}

// The door asks before a local quit: the partner's BBS hangs if it is left
// without being told. Returns the answer.
std::uint8_t ConfirmLeave(Pc& pc, ShellState& s) {
  DrawBox(pc, s, 30, 8, 51, 14);
  s.TextAttr = Attr(Colour::kWhite, Colour::kBlue);
  for (std::size_t i = 0; i < kConfirmText.size(); ++i) {
    WriteText(pc, 31, 9 + static_cast<int>(i), kConfirmText[i], s.TextAttr);
  }
  std::uint8_t answer = 0;
  for (;;) {
    // A closed window or a signal is an orderly quit: it answers "yes".
    if (pc.QuitRequested()) {
      answer = 'Y';
      break;
    }
    if (KeyWaiting(pc, s)) {
      answer = ReadCh(pc, s);
      if (answer == 'y' || answer == 'Y' || answer == 'n' || answer == 'N') break;
    } else {
      pc.Idle();
    }
  }
  if (answer == 'n' || answer == 'N') {
    // The 0xEC of the quit has gone out and opens the partner's terminal:
    // this side opens its terminal too.
    s.LeaveRequest = false;
    s.TerminalRequest = true;
  }
  return answer;
}

// Waits for a key or a request, watching the line (in a duel) and the idle
// time-out. Returns the last byte received, 0 after the time-out.
std::uint8_t WaitForKeyOrRequest(Pc& pc, ShellState& s) {
  // A received "<" is the F2 code and stops the polling of the line for the
  // rest of the wait. No turn ends on that code (F2 runs Play), so every wait
  // starts with the polling on.
  std::uint8_t received = 0;
  for (;;) {
    const bool readsLine = s.Settings.WarMode == kWarDuel && received != Code::kF2;
    if (readsLine) {
      received = ComReceive(pc, s.Com);
      if (received == kPlayWaiting) {
        s.PlayRequest = true;
      } else if (received == kTerminalOpened) {
        s.TerminalRequest = true;
      } else if (IsDoor(s) && received == Code::kCtrlX) {
        s.LeaveRequest = true;
      }
    }
    const TimeOfDay now = ReadClock(pc, s);
    if (s.LastMinute == s.SleepMinute) {
      s.LeaveRequest = true;
      received = 0;
    }
    if (KeyWaiting(pc, s) || s.PlayRequest || s.TerminalRequest || s.LeaveRequest) {
      return received;
    }
    // Nothing but a key, a byte from the line or the next minute (the
    // time-out's) ends the wait, so the PC sleeps until then; not while the
    // ring holds bytes this loop still takes, one a turn, nor while the XON
    // watch, which runs at the timer's tick, waits for the ring to drain.
    if (s.Com.XonWatchOn || (readsLine && s.Com.RxRead != s.Com.RxWrite)) {
      pc.Idle();
    } else {
      pc.SleepUntil(NextMinute(now));
    }
  }
}

void WriteExitMessage(Pc& pc, ShellState& s, std::string_view message, std::uint8_t attr) {
  GotoXY(pc, s.SavedX, s.SavedY - 1);
  s.TextAttr = attr;
  WriteAtCursor(pc, message, s.TextAttr);
  EndLine(pc, s.TextAttr);
  const std::size_t first = message.find_first_not_of(' ');
  const std::size_t last = message.find_last_not_of(' ');
  pc.Report(message.substr(first, last - first + 1));
  pc.HoldMessage();
}

}  // namespace

void StartUp(Pc& pc, ShellState& s) {
  // The text services take the attribute they find under the cursor.
  s.TextAttr = CellAttr(pc, WhereX(pc), WhereY(pc));
  LoadScores(pc, s.Scores);
  s.EnemyKeyDamp = true;
  const auto& params = pc.CommandLine();
  s.SetFileName = params.size() == 1 ? params.front() : kDefaultSetFileName;
  LoadSettings(pc, s.SetFileName, s.Settings);
  s.ServerMode = IsDoor(s);
  // The port is open in every mode, for the whole run.
  ComOpen(pc, s.Com, s.Settings.Port, kRxXoffLevel, kRxXonLevel);
  if (s.Settings.Baud != 0) ComSetLine(pc, s.Com, s.Settings.Baud, 8, 1, 'N');
  std::copy(kMenuItems.begin(), kMenuItems.end(), s.MenuText.begin());
  SaveScreen(pc, s.SavedScreen);
  s.SavedX = static_cast<std::uint16_t>(WhereX(pc));
  s.SavedY = static_cast<std::uint16_t>(WhereY(pc));
  s.OldAttr = s.TextAttr;
  // A door's caller is on the line before its start-up carrier is taken.
  if (IsDoor(s)) pc.WaitForCaller(ComIndex(s.Settings.Port));
  ReadModemStatus(pc, s);
  s.StartCarrier = s.ModemStatus & kCarrierDetect;
  if (IsDoor(s)) {
    SendLine(pc, s.Com, kDoorStarted);
    SendLine(pc, s.Com, kDoorHowToQuit);
  }
  s.LineNr = 1;
  s.PlayRequest = false;
  s.TerminalRequest = false;
  s.LeaveRequest = false;
}

void DrawMenu(Pc& pc, ShellState& s) {
  s.TextAttr = Attr(Colour::kYellow, Colour::kBlue);
  WriteFrameLine(pc, 25, 8, Frame::kTopLeft, kMenuTextLength, Frame::kTopRight, s.TextAttr);
  for (int line = 1; line <= kMenuLines; ++line) {
    const int row = 8 + line;
    WriteCells(pc, 25, row, Frame::kVertical, 1, s.TextAttr);
    WriteText(pc, 26, row, s.MenuText[static_cast<std::size_t>(line - 1)], s.TextAttr);
    WriteCells(pc, 54, row, Frame::kVertical, 1, s.TextAttr);
    WriteCells(pc, 55, row, ' ', 1, kShadowAttr);
  }
  WriteFrameLine(pc, 25, 17, Frame::kBottomLeft, kMenuTextLength, Frame::kBottomRight, s.TextAttr);
  WriteCells(pc, 55, 17, ' ', 1, kShadowAttr);
  WriteCells(pc, 26, 18, ' ', 30, kShadowAttr);
  s.TextAttr = Attr(Colour::kCyan, Colour::kRed);
  WriteText(pc, 26, 8 + s.LineNr, s.MenuText[static_cast<std::size_t>(s.LineNr - 1)], s.TextAttr);
}

bool MenuAction(Pc& pc, ShellState& s, std::uint8_t code) {
  switch (code) {
    case Code::kF1:
      Instructions(pc, s);
      return true;
    case Code::kF2:
      Play(pc, s);
      s.PlayRequest = false;
      return true;
    case Code::kF3:
      LineSettings(pc, s);
      return true;
    case Code::kF4:
      WarSettings(pc, s);
      return true;
    case Code::kF5:
      SaveSettings(pc, s.SetFileName, s.Settings);
      return false;
    case Code::kF6:
      ComSend(pc, s.Com, kTerminalOpened);
      Terminal(pc, s);
      s.TerminalRequest = false;
      return true;
    case Code::kF7:
      ViewScores(pc, s);
      return true;
    case Code::kF8:
    case Code::kEsc:
      ComSend(pc, s.Com, IsDoor(s) ? kTerminalOpened : Code::kCtrlX);
      s.LeaveRequest = true;
      return false;
    case Code::kEnter:
      return MenuAction(pc, s, static_cast<std::uint8_t>(Code::kF1 - 1 + s.LineNr));
    case Code::kUp:
      s.LineNr = static_cast<std::int16_t>(s.LineNr == 1 ? kMenuLines : s.LineNr - 1);
      return false;
    case Code::kDown:
      s.LineNr = static_cast<std::int16_t>(s.LineNr == kMenuLines ? 1 : s.LineNr + 1);
      return false;
    default:
      return false;
  }
}

std::uint8_t MenuTurn(Pc& pc, ShellState& s) {
  s.MenuText[kMenuLines - 1] = IsDoor(s) ? kBackToBbs : kQuitToDos;
  HideCursor(pc);
  DrawMenu(pc, s);
  ReadClock(pc, s);
  s.SleepMinute = static_cast<std::uint16_t>((s.LastMinute + 2) % 60);

  std::uint8_t code = WaitForKeyOrRequest(pc, s);
  if (KeyWaiting(pc, s)) {
    code = ReadCh(pc, s);
  } else if (s.PlayRequest) {
    code = Code::kF2;
  } else if (s.TerminalRequest) {
    code = Code::kF6;
  }
  // After a sub-screen the rest of the turn sees the neutral code, so a key
  // typed inside it never counts as a quit key here.
  if (MenuAction(pc, s, code)) code = kNeutralKey;

  if (IsDoor(s) && s.LeaveRequest &&
      (code == Code::kEsc || code == Code::kEnter || code == Code::kF8)) {
    code = ConfirmLeave(pc, s);
  }
  ReadModemStatus(pc, s);
  if (IsDoor(s) && CarrierChanged(s)) s.LeaveRequest = true;
  return code;
}

void MainMenu(Pc& pc, ShellState& s) {
  while (!s.LeaveRequest) MenuTurn(pc, s);
}

int ExitShell(Pc& pc, ShellState& s) {
  ComClose(pc, s.Com);
  SaveScores(pc, s.Scores, s.Bookings);  // also when nothing changed
  RestoreScreen(pc, s.SavedScreen);
  GotoXY(pc, s.SavedX, s.SavedY);
  SetCursorTop(pc, 6);
  if (s.LastMinute == s.SleepMinute) {
    WriteExitMessage(pc, s, kSleepMessage, Attr(Colour::kWhite, Colour::kRed));
  }
  if (IsDoor(s) && CarrierChanged(s)) {
    WriteExitMessage(pc, s, kCarrierMessage, Attr(Colour::kWhite + Colour::kBlink, Colour::kRed));
    s.TextAttr = s.OldAttr;
    return 1;
  }
  if (IsDoor(s)) SendLine(pc, s.Com, kDoorQuitting);
  s.TextAttr = s.OldAttr;
  return 0;
}

int RunShell(Pc& pc) {
  ShellState s;
  StartUp(pc, s);
  MainMenu(pc, s);
  return pc.Exit(ExitShell(pc, s));
}

}  // namespace kestrane
