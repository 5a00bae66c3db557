#pragma once
// Objects put straight into a battle's object table, as a test needs them.
#include <cstddef>
#include <cstdint>

#include "state/world.h"

namespace kestrane::test {

// An active object of `kind` at world position (x, y, z); every other field 0.
inline WorldObject& PlaceObject(ObjectTableType& objects, int slot, std::uint8_t kind,
                                std::int32_t x, std::int32_t y, std::int32_t z) {
  WorldObject& o = objects[static_cast<std::size_t>(slot)];
  o = {};
  o.Flags = kActive;
  o.SetKind(kind);
  o.PosX = x;
  o.PosY = y;
  o.PosZ = z;
  return o;
}

// An active object of `kind` that this frame's scene pass found in view at
// camera (x, y, depth), with the same world position, on the radar.
inline WorldObject& InView(ObjectTableType& objects, int slot, std::uint8_t kind, std::int16_t x,
                           std::int16_t y, std::uint16_t depth, std::uint8_t hits = 70) {
  WorldObject& o = PlaceObject(objects, slot, kind, x, y, depth);
  o.Flags = static_cast<std::uint8_t>(o.Flags | kInView);
  o.ViewX = x;
  o.ViewY = y;
  o.ViewZ = depth;
  o.Hits = hits;
  o.State = kOnRadar;
  return o;
}

}  // namespace kestrane::test
