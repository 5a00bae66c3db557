#include "render/stars.h"

#include "maths/trig.h"
#include "render/screen.h"
#include "state/battle_state.h"
#include "state/world.h"

namespace kestrane {

namespace {

// Visible stars move by d; one pushed out of the window comes back at the
// opposite edge at a new place.
void ShiftStars(StarField& stars, RandStateRecord& rand, int d) {
  const std::uint16_t mask = ShiftMask(d);
  for (Star& s : stars) {
    if (!IsVisibleStar(s)) continue;
    s.y = static_cast<std::int16_t>(s.y + d);
    if (IsVisibleStar(s)) continue;
    s.x = HalfRandom(rand);
    const int r2 = Random(rand) & mask;
    s.y = static_cast<std::int16_t>(d >= 0 ? -8192 + r2 : 7936 - r2);
  }
}

}  // namespace

void DrawStars(Battle& b) {
  const auto roll = static_cast<std::int8_t>(b.BattleState.StarMotion & 0xFF);
  const auto pitch = static_cast<std::int8_t>(b.BattleState.StarMotion >> 8);
  int shiftBy = 0;
  int shift = 0;
  int turn = 0;
  switch (b.BattleState.ViewDirection) {
    case kViewRear:
      shiftBy = pitch;
      shift = 128 * pitch;
      turn = 2 * roll;
      break;
    case kViewLeft:
      shiftBy = roll;
      shift = 128 * roll;
      turn = -2 * pitch;
      break;
    case kViewRight:
      shiftBy = roll;
      shift = -128 * roll;
      turn = 2 * pitch;
      break;
    default:
      shiftBy = pitch;
      shift = -128 * pitch;
      turn = -2 * roll;
      break;
  }
  if (shiftBy != 0) ShiftStars(b.Stars, b.RandState, shift);
  if (turn != 0) {
    SinCos(turn, b.Registers.RotWorkB);
    for (Star& s : b.Stars) Rotate(b.Registers.RotWorkB, s.x, s.y);
  }
  for (const Star& s : b.Stars) {
    if (IsVisibleStar(s)) PlotPixel(b.Drawing, (s.x >> 6) + 256, (s.y >> 7) + 64);
  }
}

}  // namespace kestrane
