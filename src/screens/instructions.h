#pragma once
// The instructions screen: one screen of help, the settings on the left and
// the battle keys on the right, closed by the next key.

namespace kestrane {

class Pc;
struct ShellState;

// Keys typed before the screen appeared are thrown away; one code closes it.
// An extended key closes it with its first code (0): its scan code is the
// menu's next key.
void Instructions(Pc& pc, ShellState& s);

}  // namespace kestrane
