#pragma once
// The world: every object of a battle except the pilot's own ship lives in one
// fixed table of plain records. The pilot sits at the origin; the world is
// shifted past the ship each frame.
#include <array>
#include <cstdint>

namespace kestrane {

// Flags
constexpr std::uint8_t kActive = 0x01;
constexpr std::uint8_t kKindMask = 0x3E;  // bits 1-5
constexpr std::uint8_t kInRange = 0x40;
constexpr std::uint8_t kInView = 0x80;
// State
constexpr std::uint8_t kHitByPlayer = 0x01;
constexpr std::uint8_t kOnRadar = 0x02;
constexpr std::uint8_t kRemoteOwned = 0x04;
constexpr std::uint8_t kDrawn = 0x80;

constexpr std::int8_t kNoTarget = -1;  // a missile's target: none means the pilot

// Positions are signed 24-bit values, kept in 32-bit words; nearness tests use
// only their low 16 bits.
struct WorldObject {
  std::uint8_t Flags;
  std::int32_t PosX, PosY, PosZ;
  std::uint16_t Pitch, Yaw, Roll;
  std::int16_t ViewX, ViewY;
  std::uint16_t ViewZ;
  std::uint8_t PilotState;
  std::int8_t Speed;
  std::int8_t VelX, VelY, VelZ;
  std::uint8_t EvadeRange;
  std::uint8_t TurnRate;
  std::uint8_t State;
  std::array<std::uint8_t, 3> BlipPos;  // debris: [0] SpinRoll, [1] SpinPitch
  std::int8_t Target;                   // slot, or kNoTarget
  std::uint8_t Hits;
  std::uint8_t Fragments;
  std::uint8_t Life;
  std::uint8_t Age;
  std::uint8_t Aggression;
  std::uint8_t Points;
  std::uint8_t Missiles;
  std::uint8_t Behaviour;
  std::uint8_t Unseen;
  std::uint8_t ZigTimer;
  std::uint16_t ZigPitch, ZigYaw;
  std::uint8_t ViewZHigh;
  std::uint8_t DistClass;
  std::uint8_t DetailRange;

  std::uint8_t Kind() const { return static_cast<std::uint8_t>((Flags & kKindMask) >> 1); }
  void SetKind(std::uint8_t kind) {
    Flags = static_cast<std::uint8_t>((Flags & ~kKindMask) | ((kind << 1) & kKindMask));
  }
  bool IsActive() const { return (Flags & kActive) != 0; }
};

constexpr int kTableSize = 20;
constexpr int kWorldSlotLimit = 10;

using ObjectTableType = std::array<WorldObject, kTableSize>;
// The battle's object table (static storage for the whole run).
extern ObjectTableType ObjectTable;

}  // namespace kestrane
