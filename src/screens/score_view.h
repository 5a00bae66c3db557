#pragma once
// The score view: the whole high-score table with a score per row, left with
// ESC. It changes nothing in the table.

namespace kestrane {

class Pc;
struct ShellState;

void ViewScores(Pc& pc, ShellState& s);

}  // namespace kestrane
