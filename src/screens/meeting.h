#pragma once
// The meeting of two battle launchers on the line before a duel: the wait
// until the other side answers, the exchange of versions, codenames and Key
// Damp settings, and the choice of the score row for this opponent.
#include <cstdint>
#include <string_view>

namespace kestrane {

class Pc;
struct ShellState;

// The end byte of the parameters: this plus the sender's Key Damp (0 or 1).
constexpr std::uint8_t kParametersEnd = 0xC4;

// Sends 0xEE every half second until the other side's 0xEE arrives, and
// answers it once. False when ESC, 0xEC or a door caller's Ctrl-X ended the
// wait instead.
bool WaitForOpponent(Pc& pc, ShellState& s);
// Sends version, codename and end byte, then collects the other side's into
// EnemyVers, EnemyName and EnemyKeyDamp. False when ESC or a door caller's
// Ctrl-X ended it.
bool ExchangeParameters(Pc& pc, ShellState& s);
// The duel row of EnemyName (TakeDuelRow) into ScoreIndex.
void ChooseScoreRow(ShellState& s);
// The three in order; true when the battle may start.
bool MeetOpponent(Pc& pc, ShellState& s);

}  // namespace kestrane
