#include "rules/weapons.h"

#include "link/com.h"
#include "maths/divide.h"
#include "maths/trig.h"
#include "render/message.h"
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

WeaponStateRecord WeaponState{0, 0, kNoSlot};

namespace {

bool AimableView() {
  return BattleState.ViewDirection == kViewFront || BattleState.ViewDirection == kViewRear;
}

WorldObject& Slot(int slot) { return ObjectTable[static_cast<std::size_t>(slot)]; }

int MissileSlot(Pc& pc) {
  const int free = FindFreeSlot();
  return free != kNoSlot ? free : MakeRoom(pc);
}

void MoveThrice(Pc& pc, WorldObject& missile) {
  for (int n = 0; n < 3; ++n) MoveObject(pc, missile);
}

void TryLaunch(Pc& pc) {
  BattleStateRecord& b = BattleState;
  const int target = CrosshairTarget();
  if (target == kNoSlot) return;
  WeaponState.MissileTarget = static_cast<std::int8_t>(target);
  if (WeaponState.MissileJammed) return;
  if (Random() < kJamChance) {
    WeaponState.MissileJammed = 1;
    QueueMessage("Missile jammed!\r");
    return;
  }
  // Holding Ctrl launches once; the next missile needs a new press.
  KeyState.KeyCtrl = 0;
  QueueMessage("Missile launched.\r");
  if (target == 0) b.ControlByte |= kEventMissile;
  --b.MissilesLeft;
  LaunchMissile(pc, target);
}

}  // namespace

void FireKeys(Pc& pc) {
  BattleStateRecord& b = BattleState;
  if (KeyState.KeyAlt == 1 && AimableView()) {
    WeaponState.LaserRequest = 1;
    if (CrosshairTarget() == 0) b.ControlByte |= kEventLaserHit;
  }
  if (KeyState.KeyCtrl == 1 && AimableView() && b.MissilesLeft != 0) TryLaunch(pc);
}

int CrosshairTarget() {
  int best = kNoSlot;
  std::uint16_t bestDepth = 0xFFFF;
  for (int slot = 0; slot < kWorldSlotLimit; ++slot) {
    const WorldObject& object = Slot(slot);
    if (!object.IsActive() || !(object.Flags & kInView)) continue;
    const std::uint8_t kind = object.Kind();
    // Only kinds 0..7 are ever made; anything else cannot be aimed at.
    if (kind >= KindSize.size()) continue;
    const std::uint16_t depth = object.ViewZ;
    const auto half = static_cast<std::uint16_t>(
        DivideUnsigned(static_cast<std::uint32_t>(KindSize[kind]) * 256, depth) + 2);
    const std::uint16_t dx =
        DivideUnsigned(static_cast<std::uint32_t>(Magnitude(object.ViewX)) * 256, depth);
    const std::uint16_t dy =
        DivideUnsigned(static_cast<std::uint32_t>(Magnitude(object.ViewY)) * 256, depth);
    if (dx < half && dy < half && depth < bestDepth) {
      best = slot;
      bestDepth = depth;
    }
  }
  return best;
}

void LaserStep(Pc& pc, Com& com) {
  BattleStateRecord& b = BattleState;
  if (!WeaponState.LaserRequest) return;
  if (b.LaserEnergy < kLaserNeed) return;
  b.LaserEnergy = static_cast<std::uint16_t>(b.LaserEnergy - kLaserCost);
  const int target = CrosshairTarget();
  if (target == kNoSlot) {
    FillPattern = 0x55;
  } else {
    FillPattern = 0xFF;
    WorldObject& object = Slot(target);
    object.State |= kHitByPlayer;
    object.Aggression =
        static_cast<std::uint8_t>(object.Aggression > 250 ? 255 : object.Aggression + 5);
    const bool borrow = object.Hits < 2;
    object.Hits = static_cast<std::uint8_t>(object.Hits - 2);
    if (borrow && !(object.State & kRemoteOwned)) {
      if (IsSharedObject(target, object)) ComTransmit(pc, com, kLinkSharedLost);
      DestroyObject(pc, target);
    }
  }
  LaserBeams();
  WeaponState.LaserRequest = 0;
}

void LaserBeams() {
  const auto x = static_cast<std::int16_t>(254 + (Random() & 3));
  const auto y = static_cast<std::int16_t>(62 + (Random() & 3));
  constexpr std::int16_t kBottom = kViewHeight - 1;
  constexpr std::array<std::int16_t, 4> kBeamStarts = {70, 442, 50, 462};
  for (const std::int16_t from : kBeamStarts) DrawLine(from, kBottom, x, y);
}

void LaunchMissile(Pc& pc, int target) {
  const BattleStateRecord& b = BattleState;
  const int slot = MissileSlot(pc);
  WorldObject& missile = Slot(slot);
  missile = Slot(target);
  MakeMissile(missile);
  // 100 units below the pilot: the camera's down axis carried back into the
  // world by the inverse of the camera turns.
  std::int16_t x = 0, y = 100, z = 0;
  SinCos(-b.PlayerRoll, RotWorkA);
  Rotate(RotWorkA, x, y);
  SinCos(-b.PlayerYaw, RotWorkA);
  Rotate(RotWorkA, x, z);
  SinCos(-b.PlayerPitch, RotWorkA);
  Rotate(RotWorkA, y, z);
  missile.PosX = x;
  missile.PosY = y;
  missile.PosZ = z;
  missile.Target = static_cast<std::int8_t>(target);
  const WorldObject& aimed = Slot(target);
  const AimResult aim = AimAngles(Low16(aimed.PosX), Low16(aimed.PosY), Low16(aimed.PosZ));
  missile.Pitch = aim.Pitch;
  missile.Yaw = aim.Yaw;
  SetVelocity(missile);
  MoveThrice(pc, missile);
}

void LaunchEnemyMissile(Pc& pc, int shooter) {
  const int slot = MissileSlot(pc);
  WorldObject& missile = Slot(slot);
  missile = Slot(shooter);
  missile.Target = kNoTarget;
  MakeMissile(missile);
  MoveThrice(pc, missile);
}

int MakeRoom(Pc& pc) {
  for (int slot = 2; slot < kWorldSlotLimit; ++slot) {
    if (!(Slot(slot).State & kOnRadar)) return slot;
  }
  const int slot = 3 + ((Random() >> 8) & 15);
  RemoveObject(pc, Slot(slot));
  return slot;
}

}  // namespace kestrane
