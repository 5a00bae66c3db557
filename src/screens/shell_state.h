#pragma once
// The shell's one data area, which the main menu and every screen it opens
// work on (with the text helpers of textui/), and what they share of the line.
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

// Bytes between the two computers in the shell phase.
constexpr std::uint8_t kPlayWaiting = 0xEE;     // the other side waits in Play
constexpr std::uint8_t kTerminalOpened = 0xEC;  // the other side opened its terminal

// The carrier-detect bit of the modem status register.
constexpr std::uint8_t kCarrierDetect = 0x80;

constexpr std::uint16_t kRxXoffLevel = 10;
constexpr std::uint16_t kRxXonLevel = 10;
constexpr int kMenuLines = 8;
constexpr std::size_t kMenuTextLength = 28;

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
