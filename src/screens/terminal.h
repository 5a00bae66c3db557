#pragma once
// The main menu's "Terminal": a small communications terminal on the serial
// line. It drives a Hayes modem (reset, dial, hang up), answers callers as a
// server with a greeting and chat, and is where two players meet before a
// duel: the other side's play request ends it and the menu starts Play.

namespace kestrane {

class Pc;
struct ShellState;

// Runs until ESC, a play request or (as a door) the caller's Ctrl-X; leaves
// the requests in the shell's flags.
void Terminal(Pc& pc, ShellState& s);

}  // namespace kestrane
