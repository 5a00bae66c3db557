#pragma once
// The frame's sighting of the world: which objects are in range and in view
// of the pilot, where they stand in camera axes, their radar blips, and the
// end of an object that stayed off the radar too long. What it leaves in the
// object records (ViewX, ViewY, ViewZ, ViewZHigh, DistClass, the InRange and
// InView bits) decides what the crosshair can hit, what a destruction is
// worth, and what the scene draws (render/scene.h).
#include <cstdint>

#include "state/battle_state.h"

namespace kestrane {

class Pc;

// An object is in range only when each of |x|, |y|, |z| is below this...
constexpr int kRangeLimit = 14000;
// ...and the sum of the high words of x*x, y*y and z*z is below this.
constexpr int kRangeSquares = 2990;
// Objects nearer than this camera depth are not in view.
constexpr int kNearLimit = 120;

// Walks ObjectTable with the player's angles and the view (0 front, 512
// left, 1024 rear, 1536 right); leaves the camera's rotations in the
// registers for the drawing.
void SightObjects(Pc& pc, Battle& b, std::uint16_t playerPitch, std::uint16_t playerYaw,
                  std::uint16_t playerRoll, std::uint16_t viewDirection);

}  // namespace kestrane
