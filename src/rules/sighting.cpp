#include "rules/sighting.h"

#include <cstdlib>

#include "maths/trig.h"
#include "platform/pc.h"
#include "render/projection.h"
#include "render/radar.h"
#include "rules/motion.h"
#include "state/world.h"

namespace kestrane {

namespace {

// The high word of the unsigned square.
int HighSquare(std::int16_t v) {
  const auto m = static_cast<std::uint32_t>(std::abs(v));
  return static_cast<int>((m * m) >> 16);
}

}  // namespace

void SightObjects(Pc& pc, Battle& b, std::uint16_t playerPitch, std::uint16_t playerYaw,
                  std::uint16_t playerRoll, std::uint16_t viewDirection) {
  RotationRegisters& rot = b.Registers;
  SinCos(playerPitch, rot.RotCamPitch);
  SinCos(playerYaw, rot.RotCamYaw);
  SinCos(playerRoll, rot.RotCamRoll);

  for (WorldObject& object : b.ObjectTable) {
    if (!object.IsActive()) continue;
    object.Flags = static_cast<std::uint8_t>(object.Flags & ~(kInRange | kInView));

    // Out of radar range too long: the object leaves the world. Not a duel
    // opponent's ship: only its own computer ends it, by its leave.
    if (object.Unseen != 0 && (object.State & (kOnRadar | kRemoteOwned)) == 0) {
      object.Unseen = static_cast<std::uint8_t>(object.Unseen + 1);
      if (object.Unseen == 0) {
        RemoveObject(pc, object);
        continue;
      }
    }

    // Range: a box of kRangeLimit, then a sphere from the squares' high words.
    if (!object.InWorld()) {
      EraseBlip(pc, object);
      continue;
    }
    auto x = static_cast<std::int16_t>(object.PosX);
    auto y = static_cast<std::int16_t>(object.PosY);
    auto z = static_cast<std::int16_t>(object.PosZ);
    const int sx = HighSquare(x), sy = HighSquare(y), sz = HighSquare(z);
    if (std::abs(x) >= kRangeLimit || std::abs(y) >= kRangeLimit || std::abs(z) >= kRangeLimit ||
        sx + sy >= kRangeSquares || sx + sy + sz >= kRangeSquares) {
      EraseBlip(pc, object);
      continue;
    }
    object.DistClass = static_cast<std::uint8_t>((sx + sy + sz) / 64);
    object.Flags |= kInRange;

    ToCamera(rot, x, y, z);
    object.ViewZHigh = static_cast<std::uint8_t>(static_cast<std::uint16_t>(z) >> 8);
    UpdateBlip(pc, object, x, y, z);

    if (viewDirection != 0) {
      SinCos(-viewDirection, rot.RotView);
      Rotate(rot.RotView, x, z);
    }
    if (z < kNearLimit) continue;
    object.ViewX = x;
    object.ViewY = y;
    object.ViewZ = static_cast<std::uint16_t>(z);
    if (2 * std::abs(x) > z || 2 * std::abs(y) > z) continue;
    object.Flags |= kInView;
  }
}

}  // namespace kestrane
