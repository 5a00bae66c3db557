#pragma once
// The steps of a battle that belong to the duel. They are called in their
// places in the frame; their work arrives with the duel part of the program
// (src/engine/seams.cpp until then).
#include <cstdint>

namespace kestrane {

class Pc;

// Behaviour 6: the duel opponent's ship flown from its control bytes.
void RemoteShip(Pc& pc, int slot);
// Frame step 12 in a duel: waits for the opponent's control byte and answers
// with the pilot's. False when ESC ended the wait (the frame is not paced).
bool LinkExchange(Pc& pc);

}  // namespace kestrane
