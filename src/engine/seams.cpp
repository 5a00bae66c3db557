// Call seams of the battle frame whose work comes with the weapons, computer
// pilot and duel parts of the program. Until then a computer ship sits where
// it was placed, no laser fires, and a duel frame does not wait for the line.
#include "engine/seams.h"

namespace kestrane {

void ComputerPilot(Pc&, int) {}
void RemoteShip(Pc&, int) {}
void OpponentLaserEffect(Pc&) {}
void PilotLaser(Pc&) {}
void FireKeys(Pc&) {}
bool LinkExchange(Pc&) { return true; }

}  // namespace kestrane
