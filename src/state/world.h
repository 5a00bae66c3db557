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
// A duel opponent's ship: its fate is decided on the other computer. Local
// hits, expiry and the world's edge never end it; its leave does (or touching
// the pilot, who dies of it).
constexpr std::uint8_t kRemoteOwned = 0x04;
constexpr std::uint8_t kDrawn = 0x80;

constexpr std::int8_t kNoTarget = -1;  // a missile's target: none means the pilot

constexpr bool Fits16(std::int32_t v) { return v >= -32768 && v <= 32767; }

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
  // Inside the signed 16-bit world, where the low 16 bits of a coordinate
  // that the nearness tests read are its whole value.
  bool InWorld() const { return Fits16(PosX) && Fits16(PosY) && Fits16(PosZ); }
};

constexpr int kTableSize = 20;
constexpr int kWorldSlotLimit = 10;

using ObjectTableType = std::array<WorldObject, kTableSize>;

// What an object is made from. `Spare` is never read.
struct ObjectTemplate {
  std::uint8_t Kind, Speed, TurnRate, Points, Missiles, Spare, Fragments, Hits, DetailRange,
      EvadeRange;
};

// One table: the missile, six drifters (the last of which is ship A), ship B,
// and a ninth that nothing selects.
inline constexpr std::array<ObjectTemplate, 9> kTemplates = {{
    {5, 50, 40, 0, 0, 0, 2, 4, 21, 0},
    {4, 20, 0, 0, 0, 0, 0, 4, 8, 0},
    {1, 25, 0, 0, 0, 0, 3, 6, 30, 0},
    {0, 25, 0, 1, 0, 0, 6, 12, 75, 0},
    {3, 10, 0, 0, 0, 0, 0, 4, 18, 0},
    {2, 10, 8, 1, 0, 0, 5, 12, 24, 0},
    {7, 35, 25, 1, 2, 3, 6, 70, 45, 12},
    {6, 30, 28, 1, 8, 0, 6, 100, 80, 8},
    {8, 25, 32, 1, 2, 1, 3, 20, 30, 10},
}};
constexpr int kMissileTemplate = 0;
constexpr int kDrifterTemplates = 1;  // six of them
constexpr int kShipTemplateA = 6;
constexpr int kShipTemplateB = 7;

// Behaviour numbers: the index into the behaviour table.
constexpr std::uint8_t kInert = 0;
constexpr std::uint8_t kHomingMissile = 1;
constexpr std::uint8_t kDrifterBehaviour = 2;
constexpr std::uint8_t kComputerPilot = 3;
constexpr std::uint8_t kComputerPilotSpare = 4;  // never given; not counted as a ship
constexpr std::uint8_t kDebris = 5;
constexpr std::uint8_t kRemoteShip = 6;

constexpr int kNoSlot = -1;

// The engine's only random source: three words that survive from battle to
// battle; only the newest is re-seeded from the tick count.
struct RandStateRecord {
  std::uint16_t a, b, c;
};
std::uint16_t Random(RandStateRecord& rand);
// A random value halved with its sign: -16384..16383.
inline std::int16_t HalfRandom(RandStateRecord& rand) {
  return static_cast<std::int16_t>(static_cast<std::int16_t>(Random(rand)) >> 1);
}

// Fills the template's values into the slot; position, angles, velocity,
// Behaviour, Age, Target, Life and the weaving fields keep their old values.
void CopyTemplate(WorldObject& object, const ObjectTemplate& objectTemplate);
// The lowest free world slot, or kNoSlot.
int FindFreeSlot(const ObjectTableType& objects);

}  // namespace kestrane
