/*
 * Turns the Alt and Ctrl keys into laser shots and missiles, and launches missiles for enemy
 * ships. FireKeys only leaves a laser request in WeaponState; LaserStep fires it once the energy
 * allows and picks the target afresh, while a missile leaves at once. Both missile launches copy
 * an existing object into a slot, let MakeMissile reshape the copy and then move it three times.
 */
#include "rules/weapons.h"

#include "link/com.h"
#include "maths/divide.h"
#include "maths/trig.h"
#include "render/radar.h"
#include "render/screen.h"
#include "rules/damage.h"
#include "rules/motion.h"
#include "rules/protocol.h"
#include "rules/spawning.h"
#include "state/battle_state.h"
#include "state/keys.h"
#include "state/world.h"

namespace kestrane {

namespace {

bool AimableView(const BattleStateRecord& s) {
  return s.ViewDirection == kViewFront || s.ViewDirection == kViewRear;
}

WorldObject& Slot(Battle& b, int slot) { return b.ObjectTable[static_cast<std::size_t>(slot)]; }

int MissileSlot(Pc& pc, Battle& b) {
  const int free = FindFreeSlot(b.ObjectTable);
  return free != kNoSlot ? free : MakeRoom(pc, b);
}

void MoveThrice(Pc& pc, WorldObject& missile) {
  for (int n = 0; n < 3; ++n) MoveObject(pc, missile);
}

void TryLaunch(Pc& pc, Battle& b) {
  BattleStateRecord& s = b.BattleState;
  WeaponStateRecord& weapons = b.WeaponState;
  const int target = CrosshairTarget(b.ObjectTable);
  if (target == kNoSlot) return;
  // Stored before the jam test, so even a jammed launcher updates its target.
  weapons.MissileTarget = static_cast<std::int8_t>(target);
  if (weapons.MissileJammed) return;
  // The message comes once, because the test above returns first while MissileJammed is set. A jam
  // uses up no missile.
  if (Random(b.RandState) < kJamChance) {
    weapons.MissileJammed = 1;
    QueueMessage(b.MessageLine, "Missile jammed!\r");
    return;
  }
  // Holding Ctrl launches once; the next missile needs a new press.
  b.KeyState.KeyCtrl = 0;
  QueueMessage(b.MessageLine, "Missile launched.\r");
  if (target == 0) s.ControlByte |= Control::Events(Control::kEventMissile);
  // FireKeys has already ruled out zero, so the count cannot wrap.
  --s.MissilesLeft;
  LaunchMissile(pc, b, target);
}

}  // namespace

void FireKeys(Pc& pc, Battle& b) {
  BattleStateRecord& s = b.BattleState;
  if (b.KeyState.KeyAlt == 1 && AimableView(s)) {
    b.WeaponState.LaserRequest = 1;
    // The event is flagged with the request, before LaserStep has checked the energy.
    if (CrosshairTarget(b.ObjectTable) == 0) s.ControlByte |= Control::Events(Control::kEventLaser);
  }
  if (b.KeyState.KeyCtrl == 1 && AimableView(s) && s.MissilesLeft != 0) TryLaunch(pc, b);
}

int CrosshairTarget(const ObjectTableType& objects) {
  int best = kNoSlot;
  std::uint16_t bestDepth = 0xFFFF;
  for (int slot = 0; slot < kWorldSlotLimit; ++slot) {
    const WorldObject& object = objects[static_cast<std::size_t>(slot)];
    if (!object.IsActive() || !(object.Flags & kInView)) continue;
    const std::uint8_t kind = object.Kind();
    // Only kinds 0..7 are ever made; anything else cannot be aimed at.
    if (kind >= kKindSize.size()) continue;
    const std::uint16_t depth = object.ViewZ;
    // Size and offset are both scaled by 256 / depth, and the size gets 2 extra. Kind 2 (size 40)
    // at depth 512 gives 20 + 2 = 22: ViewX 42 comes to 21 and is inside, ViewX 44 comes to 22 and
    // is not.
    const auto half = static_cast<std::uint16_t>(
        DivideUnsigned(static_cast<std::uint32_t>(kKindSize[kind]) * 256, depth) + 2);
    const std::uint16_t dx =
        DivideUnsigned(static_cast<std::uint32_t>(Magnitude(object.ViewX)) * 256, depth);
    const std::uint16_t dy =
        DivideUnsigned(static_cast<std::uint32_t>(Magnitude(object.ViewY)) * 256, depth);
    // The strict depth test keeps the lower slot when two objects are equally near.
    if (dx < half && dy < half && depth < bestDepth) {
      best = slot;
      bestDepth = depth;
    }
  }
  return best;
}

void LaserStep(Pc& pc, Com& com, Battle& b) {
  BattleStateRecord& s = b.BattleState;
  if (!b.WeaponState.LaserRequest) return;
  // Too little energy leaves the request standing for a later call. Firing needs 4 but costs 3, so
  // at least 1 remains.
  if (s.LaserEnergy < kLaserNeed) return;
  s.LaserEnergy = static_cast<std::uint16_t>(s.LaserEnergy - kLaserCost);
  const int target = CrosshairTarget(b.ObjectTable);
  if (target == kNoSlot) {
    b.Drawing.FillPattern = 0x55;
  } else {
    b.Drawing.FillPattern = 0xFF;
    WorldObject& object = Slot(b, target);
    object.State |= kHitByPlayer;
    object.Aggression =
        static_cast<std::uint8_t>(object.Aggression > 250 ? 255 : object.Aggression + 5);
    // Worked out before the subtraction, because Hits is unsigned and wraps: 2 goes to 0 and the
    // object survives, while 1 or 0 sets borrow.
    const bool borrow = object.Hits < 2;
    object.Hits = static_cast<std::uint8_t>(object.Hits - 2);
    if (borrow && !(object.State & kRemoteOwned)) {
      if (IsSharedObject(target, object)) ComSend(pc, com, kLinkSharedLost);
      DestroyObject(pc, b, target);
    }
  }
  LaserBeams(b.Drawing, b.RandState);
  b.WeaponState.LaserRequest = 0;
}

void LaserBeams(DrawingRecord& d, RandStateRecord& rand) {
  // The beams meet within x 254..257 and y 62..65. Drawing y before x would change the picture a
  // given RandState produces.
  const auto x = static_cast<std::int16_t>(254 + (Random(rand) & 3));
  const auto y = static_cast<std::int16_t>(62 + (Random(rand) & 3));
  constexpr std::int16_t kBottom = kViewHeight - 1;
  constexpr std::array<std::int16_t, 4> kBeamStarts = {70, 442, 50, 462};
  for (const std::int16_t from : kBeamStarts) DrawLine(d, from, kBottom, x, y);
}

void LaunchMissile(Pc& pc, Battle& b, int target) {
  const BattleStateRecord& s = b.BattleState;
  const int slot = MissileSlot(pc, b);
  WorldObject& missile = Slot(b, slot);
  missile = Slot(b, target);
  MakeMissile(missile);
  // 100 units below the pilot: the camera's down axis carried back into the
  // world by the inverse of the camera turns.
  std::int16_t x = 0, y = 100, z = 0;
  RotationRegister& work = b.Registers.RotWorkA;
  SinCos(-s.PlayerRoll, work);
  Rotate(work, x, y);
  SinCos(-s.PlayerYaw, work);
  Rotate(work, x, z);
  SinCos(-s.PlayerPitch, work);
  Rotate(work, y, z);
  missile.PosX = x;
  missile.PosY = y;
  missile.PosZ = z;
  missile.Target = static_cast<std::int8_t>(target);
  const WorldObject& aimed = Slot(b, target);
  const AimResult aim =
      AimAngles(b.Registers, Low16(aimed.PosX), Low16(aimed.PosY), Low16(aimed.PosZ));
  missile.Pitch = aim.Pitch;
  missile.Yaw = aim.Yaw;
  SetVelocity(b.Registers, missile);
  MoveThrice(pc, missile);
}

void LaunchEnemyMissile(Pc& pc, Battle& b, int shooter) {
  const int slot = MissileSlot(pc, b);
  WorldObject& missile = Slot(b, slot);
  // The copy is what places the missile at the shooter; unlike LaunchMissile, no position is
  // assigned here.
  missile = Slot(b, shooter);
  missile.Target = kNoTarget;
  MakeMissile(missile);
  MoveThrice(pc, missile);
}

int MakeRoom(Pc& pc, Battle& b) {
  // Slots 0 and 1 are passed over. An object without kOnRadar gives up its slot first.
  for (int slot = 2; slot < kWorldSlotLimit; ++slot) {
    if (!(Slot(b, slot).State & kOnRadar)) return slot;
  }
  const int slot = 3 + ((Random(b.RandState) >> 8) & 15);
  RemoveObject(pc, Slot(b, slot));
  return slot;
}

}  // namespace kestrane
