// Call seams of the battle frame whose work comes with the duel part of the
// program. Until then the opponent's ship sits where it was placed and a duel
// frame does not wait for the line.
#include "engine/seams.h"

namespace kestrane {

void RemoteShip(Pc&, int) {}
bool LinkExchange(Pc&) { return true; }

}  // namespace kestrane
