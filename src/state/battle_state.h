#pragma once
// The battle's state: one Battle object owns every variable that carries a
// battle from one step of a frame to the next, grouped into records by the
// code that owns their rules. The records are plain data; the rules are in
// render/, rules/ and battle/.
#include <array>
#include <cstdint>

#include "maths/trig.h"
#include "platform/pc.h"
#include "state/drawing.h"
#include "state/keys.h"
#include "state/world.h"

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

// The battle-wide variables: the pilot's ship, the mode, the score and the
// end conditions.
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

constexpr std::uint16_t kViewFront = 0x000;
constexpr std::uint16_t kViewLeft = 0x200;
constexpr std::uint16_t kViewRear = 0x400;
constexpr std::uint16_t kViewRight = 0x600;

// The regeneration of the shield and laser energy at the start of a frame.
void Regenerate(BattleStateRecord& s);

// The pilot's weapons (rules/weapons.h).
struct WeaponStateRecord {
  std::uint8_t LaserRequest;   // a shot waits for the next laser step
  std::uint8_t MissileJammed;  // once set, the launcher stays jammed for the run
  std::int8_t MissileTarget;   // slot chosen by the last launch attempt
};

// A laser shot that an opponent landed on the pilot during the object pass;
// drawn and charged by the next frame's EnemyLaserEffect (rules/damage.h).
struct IncomingLaserRecord {
  std::uint8_t IncomingLaser;
  std::uint8_t IncomingLaserSource;  // the firing ship's slot
};

// The distant sky (render/stars.h): 30 stars in a flat plane centred on the view.
struct Star {
  std::int16_t x, y;
};
constexpr std::size_t kStarCount = 30;
using StarField = std::array<Star, kStarCount>;

// The cockpit's message line (render/message.h): a ring of queued text and
// the window's cursor.
constexpr std::size_t kMessageRingSize = 512;
struct MessageLineState {
  std::array<std::uint8_t, kMessageRingSize> MessageRing;
  std::uint16_t MsgWrite;   // where the next queued character goes
  std::uint16_t MsgRead;    // next to show; the ring is empty when MsgRead = MsgWrite
  std::uint16_t MsgColumn;  // column of the next character
  std::uint8_t MsgRow;      // text row of the next character
  std::uint8_t MsgScroll;   // one-pixel scroll steps still to do
};

// The values the cockpit's gauges show now (render/panel.h); each is redrawn
// only when it changes.
struct PanelMemoryRecord {
  std::uint16_t Speed;
  std::uint16_t Shields;
  std::uint16_t LaserEnergy;
  std::uint16_t View;
  std::uint8_t Missiles;
};

// One battle's whole state. The shell owns one for the whole run and hands
// it to RunBattle; nothing of it is allocated during a battle. The values
// here are those at program start.
struct Battle {
  BattleStateRecord BattleState{};
  ObjectTableType ObjectTable{};
  RandStateRecord RandState{12345, 4321, 0};
  WeaponStateRecord WeaponState{0, 0, kNoSlot};
  IncomingLaserRecord IncomingLaserState{};
  // Written by the battle's keyboard handler, read by the frame.
  KeyStateRecord KeyState{};
  TypedKeysRecord TypedKeys{};
  StarField Stars{};
  MessageLineState MessageLine{};
  PanelMemoryRecord PanelMemory{};
  DrawingRecord Drawing{};
  RotationRegisters Registers{};
  // The handlers that a battle replaces while it runs, put back at its end.
  Vector SavedKeyboard{};
  Vector SavedDivideError{};
};

}  // namespace kestrane
