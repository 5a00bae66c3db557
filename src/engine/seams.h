#pragma once
// The steps of a battle that belong to the weapons, the computer pilots and
// the duel. They are called in their places in the frame; their work arrives
// with those parts of the program (src/engine/seams.cpp until then).
#include <cstdint>

namespace kestrane {

class Pc;

// Behaviours 3 and 4: a computer pilot flies its ship.
void ComputerPilot(Pc& pc, int slot);
// Behaviour 6: the duel opponent's ship flown from its control bytes.
void RemoteShip(Pc& pc, int slot);
// Frame step 4: a laser shot registered against the pilot is drawn and charged.
void OpponentLaserEffect(Pc& pc);
// Frame step 5: the pilot's laser shot requested in the last control step.
void PilotLaser(Pc& pc);
// Pilot step 3: Alt fires the lasers, Ctrl a missile; may OR event bits into
// ControlByte.
void FireKeys(Pc& pc);
// Frame step 12 in a duel: waits for the opponent's control byte and answers
// with the pilot's. False when ESC ended the wait (the frame is not paced).
bool LinkExchange(Pc& pc);

}  // namespace kestrane
