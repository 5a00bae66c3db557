#pragma once
// The per-frame scene pass: which objects are in range and in view, their
// camera positions and radar blips, and drawing them far to near as dots or
// solid models.
#include <cstdint>

#include "platform/pc.h"
#include "render/projection.h"
#include "state/battle_state.h"

namespace kestrane {

// An object is drawn only when each of |x|, |y|, |z| is below this...
constexpr int RangeLimit = 14000;
// ...and the sum of the high words of x*x, y*y and z*z is below this.
constexpr int RangeSquares = 2990;
// Objects nearer than this camera depth are not drawn.
constexpr int NearLimit = 120;
// The frame's scene: walks ObjectTable with the player's angles and the view
// (0 front, 512 left, 1024 rear, 1536 right), updates each object's range,
// view and radar state, and draws the visible ones into ViewBuffer.
void ScenePass(Pc& pc, Battle& b, std::uint16_t playerPitch, std::uint16_t playerYaw,
               std::uint16_t playerRoll, std::uint16_t viewDirection);

}  // namespace kestrane
