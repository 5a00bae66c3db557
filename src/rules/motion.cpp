/*
 * Moves, steers and destroys the objects in ObjectTable, each named by its slot. A homing step
 * takes angles from AimAngles, has SetVelocity turn them and Speed into a velocity, and lets
 * MoveObject add it; a velocity set before the turn would still point the old way. DestroyObject
 * frees the slot and, for an object in view, adds points and fragments that Debris then carries.
 * The pilot sits at the origin, so a position is also an offset from the pilot.
 */
#include "rules/motion.h"

#include "link/com.h"
#include "maths/divide.h"
#include "maths/trig.h"
#include "render/radar.h"
#include "rules/damage.h"
#include "rules/protocol.h"
#include "state/battle_state.h"

namespace kestrane {

namespace {

// The slot a fragment goes into: the lowest free world slot, else the world
// slot with the largest Age (the last of equals).
int FragmentSlot(const ObjectTableType& objects) {
  const int free = FindFreeSlot(objects);
  if (free != kNoSlot) return free;
  // With no slot free, the chosen object is simply overwritten and credits no points. SpawnShip
  // sets Age to 0, SpawnDrifter to 1, and Debris counts it up, so old fragments tend to give way
  // first.
  int best = 0;
  for (int slot = 1; slot < kWorldSlotLimit; ++slot) {
    if (objects[static_cast<std::size_t>(slot)].Age >=
        objects[static_cast<std::size_t>(best)].Age) {
      best = slot;
    }
  }
  return best;
}

void Strike(Pc& pc, Com& com, Battle& b, int slot) {
  WorldObject& missile = b.ObjectTable[static_cast<std::size_t>(slot)];
  const std::int8_t target = missile.Target;
  DestroyObject(pc, b, slot);
  if (target == kNoTarget) {
    ChargeShields(b.BattleState, 50);
    return;
  }
  WorldObject& victim = b.ObjectTable[static_cast<std::size_t>(target)];
  if (victim.State & kRemoteOwned) return;
  // The other computer's LinkExchange turns this byte into SharedObjectLost, and its Drifter then
  // destroys slot 1.
  if (IsSharedObject(target, victim)) ComSend(pc, com, kLinkSharedLost);
  // The subtraction wraps in a byte, so the borrow is noted first. 60 hits become 10 and 50 become
  // 0, and the victim lives on; 49 become 255 and the borrow destroys it.
  const bool borrow = victim.Hits < 50;
  victim.Hits = static_cast<std::uint8_t>(victim.Hits - 50);
  if (borrow) DestroyObject(pc, b, target);
}

// Byte arithmetic of a fragment's velocity: half the parent's plus a jitter.
std::int8_t Scatter(std::int8_t v, unsigned bits) {
  // The jitter is -15 to 16, so a parent velocity of 40 gives 5 to 36. Even 127 or -128 ends
  // within -79 to 79, which fits the signed byte.
  const int jitter = static_cast<int>(bits & 31) - 15;
  return static_cast<std::int8_t>(static_cast<std::uint8_t>((v >> 1) + jitter));
}

}  // namespace

void RemoveObject(Pc& pc, WorldObject& object) {
  object.Flags = static_cast<std::uint8_t>(object.Flags & ~kActive);
  EraseBlip(pc, object);
}

AimResult AimAngles(RotationRegisters& rot, std::int16_t x, std::int16_t y, std::int16_t z) {
  // A quarter of the vector keeps its direction, and the length of y and z together, at most about
  // 11585, then fits the 16 bits of rho.
  x = static_cast<std::int16_t>(x >> 2);
  y = static_cast<std::int16_t>(y >> 2);
  z = static_cast<std::int16_t>(z >> 2);
  const std::uint16_t theta = ArcTan2(y, z);
  SinCos(theta, rot.RotView);
  std::int16_t rho = z;
  Rotate(rot.RotView, y, rho);
  const std::uint16_t phi = ArcTan2(x, rho);
  return {static_cast<std::uint16_t>(-theta), static_cast<std::uint16_t>(-phi)};
}

void SetVelocity(RotationRegisters& rot, WorldObject& object) {
  SinCos(object.Pitch, rot.RotWorkB);
  SinCos(object.Yaw, rot.RotWorkA);
  // Starts with the whole Speed along z. Yaw moves part of it to x, then pitch splits the rest
  // between y and z.
  std::int16_t vx = 0;
  std::int16_t t = object.Speed;
  Rotate(rot.RotWorkA, vx, t);
  std::int16_t vy = 0;
  std::int16_t vz = t;
  Rotate(rot.RotWorkB, vy, vz);
  object.VelX = static_cast<std::int8_t>(vx);
  object.VelY = static_cast<std::int8_t>(vy);
  object.VelZ = static_cast<std::int8_t>(vz);
}

// An object removed here gives no points or fragments, and the caller can tell only from its
// cleared active flag. PosX 32760 with VelX 20 gives 32780, which is outside the world.
void MoveObject(Pc& pc, WorldObject& object) {
  object.PosX = Wrap24(object.PosX + object.VelX);
  object.PosY = Wrap24(object.PosY + object.VelY);
  object.PosZ = Wrap24(object.PosZ + object.VelZ);
  // A duel opponent's ship keeps its whole 24-bit position instead: only its
  // own computer ends it, by its leave.
  if (!object.InWorld() && !(object.State & kRemoteOwned)) RemoveObject(pc, object);
}

TurnResult TurnToward(WorldObject& object, std::uint16_t wantedPitch, std::uint16_t wantedYaw) {
  auto turn = [&object](std::uint16_t& current, std::uint16_t wanted) {
    // With TurnRate 30, going from 100 to 2000 gives d = 1900 and a step to 130, while a
    // difference of -12 is closed at once. The stored angle is not masked; wrapping at 65536 keeps
    // the direction, being 32 whole turns of 2048.
    const int d = (wanted & 2047) - (current & 2047);
    const int magnitude = d < 0 ? -d : d;
    const int rate = object.TurnRate;
    const int step = magnitude < rate ? d : (d < 0 ? -rate : rate);
    current = static_cast<std::uint16_t>(current + step);
    return static_cast<std::uint16_t>(magnitude);
  };
  TurnResult result{};
  result.PitchDifference = turn(object.Pitch, wantedPitch);
  result.YawDifference = turn(object.Yaw, wantedYaw);
  return result;
}

bool BoxTest(std::int16_t a, std::int16_t b, std::int16_t c, std::uint16_t d) {
  return Magnitude(a) < d && Magnitude(b) < d && Magnitude(c) < d;
}

bool IsRockKind(const WorldObject& object) {
  const std::uint8_t kind = object.Kind();
  return kind == 0 || kind == 1 || kind == 3 || kind == 4;
}

void DestroyObject(Pc& pc, Battle& b, int slot) {
  WorldObject& object = b.ObjectTable[static_cast<std::size_t>(slot)];
  // This clears only the active bit, so kInView, Points and Fragments can still be read below, and
  // the slot is already free for a fragment.
  RemoveObject(pc, object);
  if (!(object.Flags & kInView)) return;
  std::uint16_t& points = b.BattleState.BattlePoints;
  points = static_cast<std::uint16_t>(points + object.Points);
  // Copies are taken from the parent's slot, which the first fragment may
  // have taken over already.
  const int fragments = object.Fragments;
  // The count is read before the loop because a fragment placed in the parent's slot sets
  // Fragments to 0 there. Later fragments then copy that fragment, and their velocity is halved
  // again.
  for (int n = 0; n < fragments; ++n) {
    const int into = FragmentSlot(b.ObjectTable);
    WorldObject& fragment = b.ObjectTable[static_cast<std::size_t>(into)];
    fragment = object;
    fragment.PilotState = 0;
    const std::uint16_t r = Random(b.RandState);
    // Debris reads these two bytes as signed roll and pitch steps, so they set how fast the
    // fragment tumbles.
    fragment.BlipPos[0] = static_cast<std::uint8_t>(r & 0xFF);
    fragment.BlipPos[1] = static_cast<std::uint8_t>(r >> 8);
    fragment.VelX = Scatter(fragment.VelX, r);
    fragment.VelY = Scatter(fragment.VelY, r >> 8);
    fragment.VelZ = Scatter(fragment.VelZ, r >> 3);
    // Clearing State also drops kRemoteOwned, which would stop MoveObject from removing a fragment
    // that leaves the world.
    fragment.State = 0;
    fragment.Hits = 0;
    fragment.Fragments = 0;
    fragment.Age = 0;
    fragment.Behaviour = kDebris;
    fragment.Life = static_cast<std::uint8_t>(20 + (Random(b.RandState) & 31));
    fragment.Flags = static_cast<std::uint8_t>(kActive | (3 << 1));
    Debris(pc, b, into);
  }
}

void HomingMissile(Pc& pc, Com& com, Battle& b, int slot) {
  WorldObject& missile = b.ObjectTable[static_cast<std::size_t>(slot)];
  missile.Roll = static_cast<std::uint16_t>(missile.Roll + 40);
  std::int16_t vx = 0, vy = 0, vz = 0;
  if (missile.Target == kNoTarget) {
    vx = static_cast<std::int16_t>(-Low16(missile.PosX));
    vy = static_cast<std::int16_t>(-Low16(missile.PosY));
    vz = static_cast<std::int16_t>(-Low16(missile.PosZ));
  } else {
    const WorldObject& target =
        b.ObjectTable[static_cast<std::size_t>(missile.Target) % kTableSize];
    if (!target.IsActive()) {
      DestroyObject(pc, b, slot);
      return;
    }
    vx = static_cast<std::int16_t>(Low16(target.PosX) - Low16(missile.PosX));
    vy = static_cast<std::int16_t>(Low16(target.PosY) - Low16(missile.PosY));
    vz = static_cast<std::int16_t>(Low16(target.PosZ) - Low16(missile.PosZ));
  }
  if (BoxTest(vx, vy, vz, 200)) {
    Strike(pc, com, b, slot);
    return;
  }
  const AimResult aim = AimAngles(b.Registers, vx, vy, vz);
  missile.Pitch = aim.Pitch;
  missile.Yaw = aim.Yaw;
  SetVelocity(b.Registers, missile);
  MoveObject(pc, missile);
}

void Drifter(Pc& pc, Battle& b, int slot) {
  WorldObject& object = b.ObjectTable[static_cast<std::size_t>(slot)];
  MoveObject(pc, object);
  if (!IsRockKind(object)) return;
  if (object.Kind() & 1) {
    object.Pitch = static_cast<std::uint16_t>(object.Pitch + 55);
    object.Roll = static_cast<std::uint16_t>(object.Roll - 32);
  } else {
    object.Pitch = static_cast<std::uint16_t>(object.Pitch - 32);
    object.Roll = static_cast<std::uint16_t>(object.Roll + 55);
  }
  // LinkExchange sets this flag. It is cleared as it is used, so that it destroys one object, and
  // it waits while slot 1 holds no rock run by this behaviour.
  if (b.BattleState.SharedObjectLost && slot == 1) {
    b.BattleState.SharedObjectLost = 0;
    DestroyObject(pc, b, slot);
  }
}

void Debris(Pc& pc, Battle& b, int slot) {
  WorldObject& object = b.ObjectTable[static_cast<std::size_t>(slot)];
  // A Life of 20 moves the fragment 19 times and frees the slot on the 20th call. Life must not be
  // 0 on entry, since the byte would wrap to 255.
  if (--object.Life == 0) {
    object.Flags = static_cast<std::uint8_t>(object.Flags & ~kActive);
    return;
  }
  ++object.Age;
  object.Roll =
      static_cast<std::uint16_t>(object.Roll + static_cast<std::int8_t>(object.BlipPos[0]));
  object.Pitch =
      static_cast<std::uint16_t>(object.Pitch + static_cast<std::int8_t>(object.BlipPos[1]));
  MoveObject(pc, object);
}

void Collisions(Pc& pc, Com& com, Battle& b) {
  for (int slot = 0; slot < kWorldSlotLimit; ++slot) {
    WorldObject& object = b.ObjectTable[static_cast<std::size_t>(slot)];
    // Outside the 16-bit world (a far duel opponent) the low 16 bits would
    // alias a distant object onto the pilot.
    if (!object.IsActive() || !object.InWorld()) continue;
    if (!BoxTest(Low16(object.PosX), Low16(object.PosY), Low16(object.PosZ), 100)) continue;
    object.Flags = static_cast<std::uint8_t>(object.Flags & ~kActive);
    if (slot == 0) {
      b.BattleState.PlayerDead = 1;
      continue;
    }
    if (IsSharedObject(slot, object)) ComSend(pc, com, kLinkSharedLost);
    EraseBlip(pc, object);
    // The charge is the Hits the object has left. Ramming gives no points or fragments, because
    // DestroyObject is not called.
    ChargeShields(b.BattleState, static_cast<std::int8_t>(object.Hits));
  }
}

}  // namespace kestrane
