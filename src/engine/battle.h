#pragma once
// The battle engine's entry call and the engine-wide battle variables that the
// steps of a frame share.
#include <array>
#include <cstdint>

namespace kestrane {

class Pc;

// Bits of the mode byte handed to RunBattle.
constexpr std::uint8_t kModeDuel = 0x01;
constexpr std::uint8_t kModeNoLinkStart = 0x02;
constexpr std::uint8_t kModeOwnKeyDamp = 0x04;
constexpr std::uint8_t kModeEnemyKeyDamp = 0x08;
constexpr std::uint8_t kModeFrameRateShift = 4;  // bits 4-5: 0 Fast, 1 18 Hz, 2 9 Hz
constexpr std::uint8_t kModeExtraShipsShift = 6;  // bits 6-7: Enemies - 1

// End codes ORed into the result word.
constexpr std::uint16_t kEndLost = 0x8000;
constexpr std::uint16_t kEndWon = 0x0001;

// Bytes the engine sends on the line outside the lock-step control bytes.
constexpr std::uint8_t kLinkStart = 0x80;
constexpr std::uint8_t kLinkLeave = 0xC2;
constexpr std::uint8_t kLinkSharedLost = 0x1C;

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

// One battle. `enemyName` is length-prefixed (length byte, then characters).
// The caller has set up the battle screen and installed the keyboard handler.
void RunBattle(Pc& pc, const std::uint8_t* enemyName, std::uint8_t battleMode,
               std::uint16_t& battleResult);

// The parts of a battle, callable one at a time (tests, benchmarks).
void BattleEntry(Pc& pc, const std::uint8_t* enemyName, std::uint8_t battleMode);
// Steps 1 to 11 and 13 of one frame, and the pacing of step 12.
void BattleFrame(Pc& pc);
// Step 14: 0 to go on, otherwise the end code.
std::uint16_t EndCheck(Pc& pc);
void BattleFinish(Pc& pc);

// Frame step 1's regeneration of the shield and laser energy.
void Regenerate();

}  // namespace kestrane
