#pragma once
// The War Settings dialog: War Mode, Key Damp, Framerate, Enemies and the
// codename. A choice is in force the moment Enter is pressed on it; nothing
// is written to disk.

namespace kestrane {

class Pc;
struct ShellState;

void WarSettings(Pc& pc, ShellState& s);

}  // namespace kestrane
