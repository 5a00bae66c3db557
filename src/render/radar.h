#pragma once
// What the scene pass tells the cockpit radar. The radar itself (blip
// positions, XOR drawing into screen memory) lives with the cockpit panel;
// the scene pass only tells it which object moved or left.
#include <cstdint>

#include "engine/world.h"
#include "platform/pc.h"

namespace kestrane {

// Moves `object`'s radar blip to the position of its front-view camera
// coordinates (x, y, z), before any view turn. Sets `Unseen` to 1 and the
// OnRadar bit; debris (Behaviour 5) is never shown and is left untouched.
void UpdateBlip(Pc& pc, WorldObject& object, std::int16_t x, std::int16_t y, std::int16_t z);

// Removes `object`'s radar blip if one is shown (OnRadar set), and clears
// OnRadar.
void EraseBlip(Pc& pc, WorldObject& object);

}  // namespace kestrane
