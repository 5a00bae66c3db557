// Until the cockpit panel's radar is part of the build, the scene pass links
// against this stand-in, which keeps only the radar's effect on the object
// record (no drawing).
#if !__has_include("render/panel.h")
#include "render/radar.h"

namespace kestrane {

void UpdateBlip(Pc&, WorldObject& object, std::int16_t, std::int16_t, std::int16_t) {
  if (object.Behaviour == 5) return;
  object.Unseen = 1;
  object.State |= kOnRadar;
}

void EraseBlip(Pc&, WorldObject& object) {
  object.State = static_cast<std::uint8_t>(object.State & ~kOnRadar);
}

}  // namespace kestrane
#endif
