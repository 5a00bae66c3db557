#pragma once
// The frame's scene: the objects the sighting found in view (rules/sighting.h),
// drawn far to near as dots or solid models.
#include <cstdint>

#include "state/battle_state.h"

namespace kestrane {

// Draws the objects in view into ViewBuffer, the farthest first, with the
// camera's rotations the sighting left in the registers; marks each Drawn.
void DrawScene(Battle& b, std::uint16_t playerPitch, std::uint16_t viewDirection);

}  // namespace kestrane
