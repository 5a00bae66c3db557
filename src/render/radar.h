#pragma once
// The cockpit's 3D radar: one XOR-drawn blip (a stalk and a head) per object
// the sighting has seen, straight in screen memory. The sighting tells it
// which object moved or left.
#include <array>
#include <cstdint>

#include "platform/pc.h"
#include "state/world.h"

namespace kestrane {

// RadarBox: 128 columns by 32 rows at screen (256, 160); the pilot sits at
// column 61, row 15.
constexpr int kRadarX = 256;
constexpr int kRadarY = 160;
constexpr int kRadarColumns = 128;
constexpr int kRadarRows = 32;
constexpr int kRadarCentreColumn = 61;
constexpr int kRadarCentreRow = 15;

// A blip's radar position from an object's front-view camera coordinates.
std::array<std::int8_t, 3> BlipPosition(std::int16_t x, std::int16_t y, std::int16_t z);

// XORs a blip (stalk and head) into the radar; drawing it twice removes it.
// Pixels that would fall outside RadarBox are left out.
void DrawBlip(Pc& pc, std::int8_t bx, std::int8_t by, std::int8_t bz);

// Moves `object`'s radar blip to the position of its front-view camera
// coordinates (x, y, z), before any view turn. Sets `Unseen` to 1 and the
// OnRadar bit; debris (Behaviour 5) is never shown and is left untouched.
void UpdateBlip(Pc& pc, WorldObject& object, std::int16_t x, std::int16_t y, std::int16_t z);

// Removes `object`'s radar blip if one is shown (OnRadar set), and clears
// OnRadar.
void EraseBlip(Pc& pc, WorldObject& object);

}  // namespace kestrane
