#pragma once
// The battle launcher: the main menu's "Play Kestrane".
#include <cstdint>

namespace kestrane {

class Pc;
struct ShellState;

// The engine's mode byte for this battle, from the settings.
std::uint8_t BuildBattleMode(const ShellState& s);
// Books an engine result into the score row ScoreIndex, and notes it in
// Bookings for the exit.
void BookResult(ShellState& s, std::uint16_t battleResult);
// Graphics screen and cockpit, one battle, the booking, back to text mode.
void Play(Pc& pc, ShellState& s);

}  // namespace kestrane
