/*
 * Flies each enemy ship through a cycle of three states held in PilotState. Attack gives way to
 * Evade when the ship is hurt or breaks off at close range, Evade to Decide once it is far enough
 * out, and Decide picks one of the other two. A new state takes effect on the next call, and each
 * state moves the ship once. Firing a laser only records it in IncomingLaserState.
 */
#include "rules/pilots.h"

#include "maths/divide.h"
#include "rules/damage.h"
#include "rules/motion.h"
#include "rules/weapons.h"
#include "state/world.h"

namespace kestrane {

namespace {

constexpr std::uint16_t kBreakOffChance = 40000;
constexpr std::uint16_t kCloseRange = 1000;
constexpr std::uint8_t kWeaveFrames = 10;

// The angles that point the ship at the pilot, who sits at the origin.
AimResult AimAtPilot(RotationRegisters& rot, const WorldObject& ship) {
  return AimAngles(rot, static_cast<std::int16_t>(-Low16(ship.PosX)),
                   static_cast<std::int16_t>(-Low16(ship.PosY)),
                   static_cast<std::int16_t>(-Low16(ship.PosZ)));
}

// 256..511 from the low byte rotated right by one, negative when the bit
// rotated out was set.
std::uint16_t WeaveOffset(RandStateRecord& rand) {
  // A low byte of 4 rotates to 2 and gives 258; 5 rotates to 130 and gives -386. Positive results
  // are thus 256 to 383 and negative ones -384 to -511.
  const auto low = static_cast<std::uint8_t>(Random(rand) & 0xFF);
  const unsigned out = low & 1u;
  const unsigned rotated = (low >> 1) | (out << 7);
  const int offset = 256 + static_cast<int>(rotated);
  return static_cast<std::uint16_t>(out ? -offset : offset);
}

void Attack(Pc& pc, Battle& b, int slot, WorldObject& ship) {
  const bool close = BoxTest(Low16(ship.PosX), Low16(ship.PosY), Low16(ship.PosZ), kCloseRange);
  // The dice are thrown only when the ship is close, and break it off in about 61% of such frames
  // (40000 of 65536). It then coasts on its old velocity for this frame.
  if ((close && Random(b.RandState) < kBreakOffChance) || ship.Hits < kBadlyDamaged) {
    ship.PilotState = kPilotEvade;
    MoveObject(pc, ship);
    return;
  }
  const AimResult aim = AimAtPilot(b.Registers, ship);
  const TurnResult error = TurnToward(ship, aim.Pitch, aim.Yaw);
  PilotLaser(b, slot, error.PitchDifference, error.YawDifference);
  SetVelocity(b.Registers, ship);
  MoveObject(pc, ship);
  ship.Roll = static_cast<std::uint16_t>(ship.Roll + 25);
}

void Decide(Pc& pc, Battle& b, int slot, WorldObject& ship) {
  if (ship.Hits >= kBadlyDamaged) {
    ship.PilotState = kPilotAttack;
  } else {
    ship.PilotState = kPilotEvade;
    PilotMissile(pc, b, slot, kMissileChance);
  }
  MoveObject(pc, ship);
}

void Evade(Pc& pc, Battle& b, WorldObject& ship) {
  // The first call draws the offsets, and the tenth flips their signs and reloads the timer. Evade
  // leaves the timer between 1 and 10, so a later evasion reuses the same offsets unless the timer
  // is cleared elsewhere.
  if (ship.ZigTimer == 0) {
    ship.ZigPitch = WeaveOffset(b.RandState);
    ship.ZigYaw = WeaveOffset(b.RandState);
    ship.ZigTimer = kWeaveFrames;
  }
  if (--ship.ZigTimer == 0) {
    ship.ZigTimer = kWeaveFrames;
    ship.ZigPitch = static_cast<std::uint16_t>(-ship.ZigPitch);
    ship.ZigYaw = static_cast<std::uint16_t>(-ship.ZigYaw);
  }
  const AimResult aim = AimAtPilot(b.Registers, ship);
  // Adding 1024, half a turn, to the pitch points the ship away from the pilot. TurnToward masks
  // the sum, so it may wrap.
  TurnToward(ship, static_cast<std::uint16_t>(aim.Pitch + 1024 + ship.ZigPitch),
             static_cast<std::uint16_t>(aim.Yaw + ship.ZigYaw));
  SetVelocity(b.Registers, ship);
  // One axis at the limit is enough: an EvadeRange of 20 ends the flight at 5120 units.
  const unsigned range = ship.EvadeRange * 256u;
  if (Magnitude(Low16(ship.PosX)) >= range || Magnitude(Low16(ship.PosY)) >= range ||
      Magnitude(Low16(ship.PosZ)) >= range) {
    ship.PilotState = kPilotDecide;
  }
  MoveObject(pc, ship);
}

}  // namespace

void ComputerPilot(Pc& pc, Battle& b, int slot) {
  WorldObject& ship = b.ObjectTable[static_cast<std::size_t>(slot)];
  if (IsRockKind(ship)) {
    ship.Roll = static_cast<std::uint16_t>(ship.Roll + 20);
    MoveObject(pc, ship);
    return;
  }
  switch (ship.PilotState) {
    case kPilotAttack:
      Attack(pc, b, slot, ship);
      break;
    case kPilotDecide:
      Decide(pc, b, slot, ship);
      break;
    case kPilotEvade:
      Evade(pc, b, ship);
      break;
    default:
      break;  // no other state is ever set
  }
}

void PilotLaser(Battle& b, int slot, std::uint16_t pitchError, std::uint16_t yawError) {
  WorldObject& ship = b.ObjectTable[static_cast<std::size_t>(slot)];
  if (!(ship.State & kOnRadar)) return;
  // An Aggression of 47 fires in 47 of 256 cases, about 18%. It drops by 5 even when the aim is
  // too poor to hit: 25 becomes 20, but 24 stays.
  if ((Random(b.RandState) & 0xFF) >= ship.Aggression) return;
  // The ship decides to fire: less eager next time, but never below the floor.
  if (ship.Aggression >= kAggressionFloor + 5) {
    ship.Aggression = static_cast<std::uint8_t>(ship.Aggression - 5);
  }
  if (pitchError < kAimTolerance && yawError < kAimTolerance) {
    b.IncomingLaserState.IncomingLaser = 1;
    b.IncomingLaserState.IncomingLaserSource = static_cast<std::uint8_t>(slot);
  }
}

void PilotMissile(Pc& pc, Battle& b, int slot, std::uint16_t chance) {
  WorldObject& ship = b.ObjectTable[static_cast<std::size_t>(slot)];
  if (!(ship.State & kHitByPlayer) || ship.Missiles == 0) return;
  // The default chance of 1000 is about 1.5% for each call.
  if (Random(b.RandState) >= chance) return;
  LaunchEnemyMissile(pc, b, slot);
  QueueMessage(b.MessageLine, "Incoming missile!\r");
  ship.Missiles = static_cast<std::uint8_t>(ship.Missiles - 1);
}

}  // namespace kestrane
