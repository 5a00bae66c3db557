#pragma once
// The battle-wide variables that the steps of a frame share, and the mode
// byte they were started with.
#include <array>
#include <cstdint>

namespace kestrane {

// Bits of the mode byte handed to RunBattle.
constexpr std::uint8_t kModeDuel = 0x01;
constexpr std::uint8_t kModeNoLinkStart = 0x02;
constexpr std::uint8_t kModeOwnKeyDamp = 0x04;
constexpr std::uint8_t kModeEnemyKeyDamp = 0x08;
constexpr std::uint8_t kModeFrameRateShift = 4;  // bits 4-5: 0 Fast, 1 18 Hz, 2 9 Hz
constexpr std::uint8_t kModeExtraShipsShift = 6;  // bits 6-7: Enemies - 1

constexpr std::uint16_t kShieldsFull = 71;
constexpr std::uint16_t kLaserFull = 71;
constexpr std::uint16_t kStartSpeed = 20;
constexpr std::size_t kNameBufferSize = 24;
constexpr std::size_t kNameLimit = 22;

struct BattleStateRecord {
  std::uint8_t ModeCopy;
  std::uint8_t FrameTicks;
  std::uint8_t ShipLimit;
  std::uint16_t BattlePoints;
  std::uint8_t FinishCountdown;
  std::uint8_t SharedObjectLost;
  std::uint8_t PlayerDead;
  std::uint16_t NextFrameTick;
  std::uint16_t Shields;
  std::uint16_t ShieldRegenPattern = 0x0001;  // survives from one battle to the next
  std::uint16_t LaserEnergy;
  std::uint16_t PlayerSpeed;
  std::uint8_t VelocityStale;
  std::array<std::int16_t, 3> PlayerVelocity;
  std::uint16_t PlayerPitch, PlayerYaw, PlayerRoll;  // 2048 a turn, low 11 bits count
  std::int8_t RollRate, PitchRate;
  std::int8_t RemoteRollRate, RemotePitchRate;
  std::uint16_t ViewDirection;
  std::uint8_t MissilesLeft;
  std::uint8_t ControlByte;
  std::uint8_t OpponentControl;
  std::uint16_t StarMotion;  // low byte: roll value; high byte: negated pitch value
  std::array<std::uint8_t, kNameBufferSize> NameBuffer;  // survives between battles
};

extern BattleStateRecord BattleState;

constexpr std::uint16_t kViewFront = 0x000;
constexpr std::uint16_t kViewLeft = 0x200;
constexpr std::uint16_t kViewRear = 0x400;
constexpr std::uint16_t kViewRight = 0x600;

// Frame step 1's regeneration of the shield and laser energy.
void Regenerate();

}  // namespace kestrane
