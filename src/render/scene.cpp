#include "render/scene.h"

#include "render/models.h"
#include "render/projection.h"
#include "render/screen.h"
#include "state/world.h"

namespace kestrane {

void DrawScene(Battle& b, std::uint16_t playerPitch, std::uint16_t viewDirection) {
  for (WorldObject& object : b.ObjectTable) {
    object.State = static_cast<std::uint8_t>(object.State & ~kDrawn);
  }
  // Painter's order: farthest first; on equal depth the lower slot first.
  for (;;) {
    WorldObject* next = nullptr;
    for (WorldObject& object : b.ObjectTable) {
      if (!object.IsActive() || (object.Flags & kInView) == 0 || (object.State & kDrawn) != 0)
        continue;
      if (next == nullptr || object.ViewZ > next->ViewZ) next = &object;
    }
    if (next == nullptr) break;
    next->State |= kDrawn;
    if (next->DistClass > next->DetailRange) {
      const ScreenPoint dot = ProjectPoint(next->ViewX, next->ViewY, next->ViewZ);
      if (dot.X >= 0 && dot.X < kViewWidth && dot.Y >= 0 && dot.Y < kViewHeight) {
        PlotPixel(b.Drawing, dot.X, dot.Y);
      }
    } else if (next->Kind() < kModelKinds) {
      DrawModel(b.Drawing, b.Registers, kModelShapes[next->Kind()], next->Pitch, next->Yaw,
                next->Roll, next->ViewX, next->ViewY, next->ViewZ, playerPitch, viewDirection);
    }
  }
}

}  // namespace kestrane
