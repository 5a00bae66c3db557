#include "render/stars.h"

#include "maths/trig.h"
#include "render/screen.h"
#include "state/battle_state.h"
#include "state/world.h"

namespace kestrane {

std::array<Star, kStarCount> Stars{};

namespace {

std::int16_t HalfRandom() { return static_cast<std::int16_t>(static_cast<std::int16_t>(Random()) >> 1); }

// Visible stars move by d; one pushed out of the window comes back at the
// opposite edge at a new place.
void ShiftStars(int d) {
  const std::uint16_t mask = ShiftMask(d);
  for (Star& s : Stars) {
    if (!IsVisibleStar(s)) continue;
    s.y = static_cast<std::int16_t>(s.y + d);
    if (IsVisibleStar(s)) continue;
    s.x = HalfRandom();
    const int r2 = Random() & mask;
    s.y = static_cast<std::int16_t>(d >= 0 ? -8192 + r2 : 7936 - r2);
  }
}

}  // namespace

void ScatterStars() {
  for (Star& s : Stars) {
    s.x = HalfRandom();
    do {
      s.y = HalfRandom();
    } while (s.y < -35 * 256 || s.y >= 36 * 256);
    Random();  // one more value per star, unused
  }
}

void DrawStars() {
  const auto roll = static_cast<std::int8_t>(BattleState.StarMotion & 0xFF);
  const auto pitch = static_cast<std::int8_t>(BattleState.StarMotion >> 8);
  int shiftBy = 0;
  int shift = 0;
  int turn = 0;
  switch (BattleState.ViewDirection) {
    case kViewRear: shiftBy = pitch; shift = 128 * pitch; turn = 2 * roll; break;
    case kViewLeft: shiftBy = roll; shift = 128 * roll; turn = -2 * pitch; break;
    case kViewRight: shiftBy = roll; shift = -128 * roll; turn = 2 * pitch; break;
    default: shiftBy = pitch; shift = -128 * pitch; turn = -2 * roll; break;
  }
  if (shiftBy != 0) ShiftStars(shift);
  if (turn != 0) {
    SinCos(turn, RotWorkB);
    for (Star& s : Stars) Rotate(RotWorkB, s.x, s.y);
  }
  for (const Star& s : Stars) {
    if (IsVisibleStar(s)) PlotPixel((s.x >> 6) + 256, (s.y >> 7) + 64);
  }
}

}  // namespace kestrane
