#pragma once
// The shell: start-up, the main menu with the requests from the other
// computer, the BBS door behaviour and the exit. The menu opens the screens
// of screens/, all on the one ShellState.
#include <cstdint>
#include <string>

#include "screens/shell_state.h"

namespace kestrane {

class Pc;

// The code a menu turn goes on with after a sub-screen, so no code typed
// inside it acts in the menu.
constexpr std::uint8_t kNeutralKey = 153;

inline const std::string kDefaultSetFileName = "KESTRANE.SET";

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

}  // namespace kestrane
