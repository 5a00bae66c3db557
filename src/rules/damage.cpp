#include "rules/damage.h"

#include "render/projection.h"
#include "render/screen.h"
#include "state/battle_state.h"
#include "state/world.h"

namespace kestrane {

namespace {

// One shield point; true when it destroyed the ship. A shield already at 0
// (left so by a missile or a ramming) cannot take the point.
bool TakeShieldPoint(BattleStateRecord& s) {
  if (s.Shields == 0 || --s.Shields == 0) {
    s.PlayerDead = 1;
    return true;
  }
  return false;
}

// A point on the view's border; each boundary value belongs to the next edge.
ScreenPoint BorderPoint(std::uint16_t r) {
  const auto x = static_cast<std::int16_t>(r & 511);
  const auto y = static_cast<std::int16_t>(r & 127);
  if (r < 21500) return {x, 0};
  if (r < 43000) return {x, kViewHeight - 1};
  if (r < 54000) return {0, y};
  return {kViewWidth - 1, y};
}

}  // namespace

void EnemyLaserEffect(Battle& b) {
  IncomingLaserRecord& incoming = b.IncomingLaserState;
  if (!incoming.IncomingLaser) return;
  const WorldObject& source = b.ObjectTable[incoming.IncomingLaserSource];
  if (source.Flags & kInView) {
    const ScreenPoint from = ProjectPoint(source.ViewX, source.ViewY, source.ViewZ);
    if (from.X >= 0 && from.X < kViewWidth && from.Y >= 0 && from.Y < kViewHeight) {
      b.Drawing.FillPattern = 0xFF;
      const ScreenPoint to = BorderPoint(Random(b.RandState));
      DrawLine(b.Drawing, from.X, from.Y, to.X, to.Y);
    }
  }
  incoming.IncomingLaser = 0;
  const bool dead = TakeShieldPoint(b.BattleState);
  if ((b.BattleState.ModeCopy & kModeDuel) && !dead) TakeShieldPoint(b.BattleState);
}

void ChargeShields(BattleStateRecord& s, int hit) {
  const int left = static_cast<std::int16_t>(s.Shields) - hit;
  if (left < 0) {
    s.Shields = 0;
    s.PlayerDead = 1;
  } else {
    s.Shields = static_cast<std::uint16_t>(left);
  }
}

bool IsSharedObject(int slot, const WorldObject& object) {
  return slot == 1 && object.Behaviour == kDrifterBehaviour;
}

}  // namespace kestrane
