#pragma once
// The Line Settings dialog: port, speed, connect mode and dialling, acting on
// the serial port at once.
namespace kestrane {

class Pc;
struct ShellState;

void LineSettings(Pc& pc, ShellState& s);

}  // namespace kestrane
