#pragma once
// The shell: start-up, the main menu with the requests from the other
// computer, the BBS door behaviour and the exit. Every shell screen works on
// the one ShellState and the text helpers of textui/.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/com.h"
#include "scores/scores.h"
#include "settings/settings.h"
#include "state/battle_state.h"
#include "textui/console.h"
#include "textui/short_string.h"
#include "textui/text.h"

namespace kestrane {

class Pc;

// The code a menu turn goes on with after a sub-screen, so no code typed
// inside it acts in the menu.
constexpr std::uint8_t kNeutralKey = 153;

// Bytes between the two computers in the shell phase.
constexpr std::uint8_t kPlayWaiting = 0xEE;     // the other side waits in Play
constexpr std::uint8_t kTerminalOpened = 0xEC;  // the other side opened its terminal

// The carrier-detect bit of the modem status register.
constexpr std::uint8_t kCarrierDetect = 0x80;

constexpr std::uint16_t kRxXoffLevel = 10;
constexpr std::uint16_t kRxXonLevel = 10;
constexpr int kMenuLines = 8;
constexpr std::size_t kMenuTextLength = 28;

inline const std::string kDefaultSetFileName = "KESTRANE.SET";

// The shell's global state, one data area for the whole run; the text
// screens' registers (PendingScan, TextAttr) are its TextConsole part.
struct ShellState : TextConsole {
  kestrane::Settings Settings;
  std::string SetFileName;
  kestrane::Scores Scores;
  std::int16_t ScoreIndex = 0;
  std::vector<ScoreBooking> Bookings;  // this run's battles, in order
  ShortString<30> EnemyName;
  ShortString<4> EnemyVers;
  bool EnemyKeyDamp = true;
  std::int16_t LineNr = 1;                                          // highlighted menu line, 1..8
  std::uint8_t OldAttr = Attr(Colour::kLightGrey, Colour::kBlack);  // in effect at start-up
  std::array<std::string_view, kMenuLines> MenuText{};              // [0] is line 1
  TextScreen SavedScreen{};
  std::uint16_t SavedX = 1, SavedY = 1;  // start-up cursor, counted from 1
  bool ServerMode = false;
  std::uint8_t ModemStatus = 0;
  std::uint8_t StartCarrier = 0;  // carrier-detect bit at start-up
  bool PlayRequest = false;
  bool TerminalRequest = false;
  bool LeaveRequest = false;
  std::uint16_t SleepMinute = 0;  // minute at which the idle menu gives up
  std::int16_t LastMinute = -1;   // minute of the last time-of-day reading
  // The serial driver with its receive ring, open for the whole run; the
  // shell reads the ring only through ComReceive.
  kestrane::Com Com;
  // The battle's state, kept from one battle of the run to the next.
  kestrane::Battle Battle;
  // The line's data bits, stop bits and parity, filled by ComGetLine.
  LineFormat CurrentLine;
};

// The whole program: start-up, the menu until it ends, the exit; ends the
// PC with the exit code and returns it.
int RunShell(Pc& pc);

void StartUp(Pc& pc, ShellState& s);
// Turns of the menu until LeaveRequest.
void MainMenu(Pc& pc, ShellState& s);
// One turn: draw, wait for a key or request, act, the door's question, the
// carrier watch. Returns the code the turn ended on: the key or request code
// it acted on, kNeutralKey after a sub-screen, the door's answer after its
// question; when the wait ended with no key or request to serve, the byte
// received last (0 after the time-out).
std::uint8_t MenuTurn(Pc& pc, ShellState& s);
void DrawMenu(Pc& pc, ShellState& s);
// The action of one menu code (function keys, Enter, ESC, Up, Down); true
// when it ran a sub-screen.
bool MenuAction(Pc& pc, ShellState& s, std::uint8_t code);
// Puts the start-up screen back, writes the exit messages; returns the exit
// code (not yet handed to the PC).
int ExitShell(Pc& pc, ShellState& s);

// Sends `text` on the line, each "~" a 300 ms pause instead, then a carriage
// return.
void SendLine(Pc& pc, Com& com, std::string_view text);
// The I/O address of the modem status register of COM`port`.
std::uint16_t ModemStatusPort(std::uint16_t port);
// The program runs as a BBS door.
bool IsDoor(const ShellState& s);

// Reads the modem status register of the settings' port into ModemStatus.
void ReadModemStatus(Pc& pc, ShellState& s);

}  // namespace kestrane
