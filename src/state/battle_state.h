#pragma once
// The battle's state: one Battle object owns every variable that carries a
// battle from one step of a frame to the next, grouped into records by the
// code that owns their rules. The records are plain data, with the few writes
// that belong to a record alone beside it (the regeneration, the message
// ring, the star scatter); the rules are in rules/ and battle/, the drawing in
// render/.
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
constexpr std::uint8_t kModeFrameRateShift = 4;   // bits 4-5: 0 Fast, 1 18 Hz, 2 9 Hz
constexpr std::uint8_t kModeExtraShipsShift = 6;  // bits 6-7: Enemies - 1

constexpr std::uint16_t kShieldsFull = 71;
constexpr std::uint16_t kLaserFull = 71;
constexpr std::uint16_t kStartSpeed = 20;
constexpr std::size_t kNameBufferSize = 24;
constexpr std::size_t kNameLimit = 22;

// The battle-wide variables: the pilot's ship, the mode, the score and the
// end conditions. The set-up clears them all but the three marked "Kept".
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
  // Kept: the one-bit pattern rotates on, so a battle's first shield point
  // comes after 1 to 16 frames.
  std::uint16_t ShieldRegenPattern = 0x0001;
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
  // This frame's turn for the star field: low byte the roll value, high byte
  // the negated pitch value. Kept: the stars of a battle's first frame move
  // by the last turn of the battle before.
  std::uint16_t StarMotion;
  // Kept: up to 22 name characters, CR and a zero. A name that does not fit
  // leaves the challenge naming the opponent of an earlier battle.
  std::array<std::uint8_t, kNameBufferSize> NameBuffer;
};

constexpr std::uint16_t kViewFront = 0x000;
constexpr std::uint16_t kViewLeft = 0x200;
constexpr std::uint16_t kViewRear = 0x400;
constexpr std::uint16_t kViewRight = 0x600;

// The regeneration of the shield and laser energy at the start of a frame.
void Regenerate(BattleStateRecord& s);

// The pilot's weapons (rules/weapons.h). Kept whole from one battle to the
// next: a shot still pending when a battle ends fires in the next battle's
// first frame, and a jam lasts for the rest of the run.
struct WeaponStateRecord {
  std::uint8_t LaserRequest;   // a shot waits for the next laser step
  std::uint8_t MissileJammed;  // once set, the launcher stays jammed for the run
  std::int8_t MissileTarget;   // slot chosen by the last launch attempt
};

// A laser shot that an opponent landed on the pilot during the object pass;
// drawn and charged by the next frame's EnemyLaserEffect (rules/damage.h).
// Kept: a hit landed in a battle's last frame is charged in the next battle's
// first.
struct IncomingLaserRecord {
  std::uint8_t IncomingLaser;
  std::uint8_t IncomingLaserSource;  // the firing ship's slot
};

// The distant sky, drawn by render/stars.h: 30 stars in a flat plane centred on
// the view.
struct Star {
  std::int16_t x, y;
};
constexpr std::size_t kStarCount = 30;
using StarField = std::array<Star, kStarCount>;
// New random positions for all stars (battle set-up, view change).
void ScatterStars(StarField& stars, RandStateRecord& rand);

// The cockpit's message line, shown by render/message.h: a ring of queued text
// and the window's cursor.
constexpr std::size_t kMessageRingSize = 512;
struct MessageLineState {
  std::array<std::uint8_t, kMessageRingSize> MessageRing;
  std::uint16_t MsgWrite;   // where the next queued character goes
  std::uint16_t MsgRead;    // next to show; the ring is empty when MsgRead = MsgWrite
  std::uint16_t MsgColumn;  // column of the next character
  std::uint8_t MsgRow;      // text row of the next character
  std::uint8_t MsgScroll;   // one-pixel scroll steps still to do
};
// Appends the bytes of a zero-terminated text (not the zero) to the ring. There
// is no full test: more than 511 unshown characters wrap over the unshown text.
void QueueMessage(MessageLineState& m, const char* text);
void QueueChar(MessageLineState& m, std::uint8_t byte);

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
// here are those at program start. ResetBattle (battle/battle.h) sets each
// battle up afresh but for what the game keeps from one battle to the next:
// the random generator, the three kept battle-wide variables, the weapons,
// an incoming hit, and the working memory of the drawing and the turns.
struct Battle {
  BattleStateRecord BattleState{};
  ObjectTableType ObjectTable{};
  // Kept: the generator runs on through the whole run; the set-up re-seeds
  // only its newest word, from the tick count.
  RandStateRecord RandState{12345, 4321, 0};
  WeaponStateRecord WeaponState{0, 0, kNoSlot};
  IncomingLaserRecord IncomingLaserState{};
  // Written by the battle's keyboard handler, read by the frame; cleared when
  // the handler is installed, just before a battle (the queue's write index
  // keeps its place).
  KeyStateRecord KeyState{};
  TypedKeysRecord TypedKeys{};
  StarField Stars{};
  MessageLineState MessageLine{};
  PanelMemoryRecord PanelMemory{};
  // Kept: working memory whose left-overs the next user reads. A model's
  // program may read points the model before it left, and the spawn position
  // turns with the work registers' last motion (the set-up fills them with
  // the pilot's).
  DrawingRecord Drawing{};
  RotationRegisters Registers{};
  // The handlers that a battle replaces while it runs, put back at its end.
  Vector SavedKeyboard{};
  Vector SavedDivideError{};
};

}  // namespace kestrane
