#include "battle/battle.h"

#include <cstring>

#include "link/com.h"
#include "platform/pc.h"
#include "render/message.h"
#include "render/panel.h"
#include "render/scene.h"
#include "render/screen.h"
#include "render/stars.h"
#include "rules/damage.h"
#include "rules/flight.h"
#include "rules/keyboard.h"
#include "rules/motion.h"
#include "rules/protocol.h"
#include "rules/sighting.h"
#include "rules/spawning.h"
#include "rules/weapons.h"
#include "state/battle_state.h"
#include "state/keys.h"
#include "state/world.h"

namespace kestrane {

namespace {

constexpr std::uint8_t kDivideErrorVector = 0;

// Every engine division goes through DivideUnsigned, which saturates instead of
// trapping; the battle still owns the divide-error vector, so that no fault
// during a battle reaches the system's handler.
void DivideOverflow(Pc&, void*) {}

std::uint16_t TickCount(Pc& pc) { return static_cast<std::uint16_t>(pc.BiosTicks()); }

void AnnounceBattle(Pc& pc, Com& com, Battle& b, const std::uint8_t* enemyName) {
  std::array<std::uint8_t, kNameBufferSize>& name = b.BattleState.NameBuffer;
  ComSend(pc, com, kLinkStart);
  QueueMessage(b.MessageLine, "All systems go!");
  const std::size_t length = enemyName[0];
  if (length >= 1 && length <= kNameLimit) {
    std::memcpy(name.data(), enemyName + 1, length);
    name[length] = '\r';
    name[length + 1] = 0;
  }
  QueueMessage(b.MessageLine, "\rYou are challenged by\r");
  QueueMessage(b.MessageLine, reinterpret_cast<const char*>(name.data()));
}

// Waits for the frame's tick; "Fast" sets no target for the next frame.
void PaceFrame(Pc& pc, BattleStateRecord& s) {
  std::uint16_t tick = TickCount(pc);
  while (tick < s.NextFrameTick) {
    pc.Idle();
    tick = TickCount(pc);
  }
  s.NextFrameTick = s.FrameTicks == 0 ? 0 : static_cast<std::uint16_t>(tick + s.FrameTicks);
}

// A duel's lock-step exchange of control bytes, then the frame's pacing. ESC
// ending the duel's wait leaves this frame unpaced and the next one too.
void LinkAndPace(Pc& pc, Com& com, Battle& b) {
  BattleStateRecord& s = b.BattleState;
  if ((s.ModeCopy & kModeDuel) && !LinkExchange(pc, com, b)) {
    s.NextFrameTick = 0;
    return;
  }
  PaceFrame(pc, s);
}

}  // namespace

void ResetBattle(Battle& b, std::uint8_t battleMode, std::uint16_t tick) {
  // The battle-wide variables afresh, but for the three that a battle keeps
  // from the one before.
  BattleStateRecord& s = b.BattleState;
  const BattleStateRecord before = s;
  s = {};
  s.ShieldRegenPattern = before.ShieldRegenPattern;
  s.NameBuffer = before.NameBuffer;
  s.StarMotion = before.StarMotion;

  s.ModeCopy = battleMode;
  s.FrameTicks = static_cast<std::uint8_t>((battleMode >> kModeFrameRateShift) & 3);
  s.ShipLimit = static_cast<std::uint8_t>((battleMode >> kModeExtraShipsShift) +
                                          ((battleMode & kModeDuel) ? 0 : 1));
  s.NextFrameTick = tick;
  s.MissilesLeft = static_cast<std::uint8_t>(s.ShipLimit + 2);
  s.PlayerSpeed = kStartSpeed;
  s.Shields = kShieldsFull;
  s.LaserEnergy = kLaserFull;

  b.RandState.c = tick;  // the two older words run on
  ResetPanelMemory(b.PanelMemory);
  b.ObjectTable = {};
  ScatterStars(b.Stars, b.RandState);
  ResetMessages(b.MessageLine);
  // (0, 0, 20). Computed rather than stored so that the work registers hold
  // the pilot's motion: the spawn position turns with whatever they hold, and
  // in the first battle of a run they would otherwise be all zero, which puts
  // every new object on top of the pilot.
  ComputePlayerVelocity(s, b.Registers);

  WorldObject& opponent = b.ObjectTable[0];
  CopyTemplate(opponent, kTemplates[kShipTemplateA]);
  opponent.PosX = 4000;
  opponent.Yaw = 0x400;
  if (s.ModeCopy & kModeDuel) {
    opponent.Behaviour = kRemoteShip;
    opponent.State = kRemoteOwned;
    opponent.Speed = 20;
  } else {
    opponent.Behaviour = kComputerPilot;
    opponent.State = 0;
    opponent.Speed = 30;
    opponent.Aggression = 150;
  }

  WorldObject& shared = b.ObjectTable[1];
  shared.Flags = kActive;
  shared.PosX = 2000;
  shared.Behaviour = kDrifterBehaviour;
  shared.Points = 5;
  shared.Fragments = 6;
  shared.Hits = 12;
  shared.DetailRange = 75;
}

void BattleEntry(Pc& pc, Com& com, Battle& b, const std::uint8_t* enemyName,
                 std::uint8_t battleMode) {
  ResetBattle(b, battleMode, TickCount(pc));
  b.SavedDivideError = pc.GetVector(kDivideErrorVector);
  pc.Cli();
  pc.SetVector(kDivideErrorVector, {&DivideOverflow, nullptr});
  pc.Sti();
  if (!(battleMode & kModeNoLinkStart)) AnnounceBattle(pc, com, b, enemyName);
}

// The steps of a frame, in their fixed order; the end check (EndCheck)
// follows. They meet only through the Battle, and what one step asks for (a
// laser shot, an opponent's hit, a received control byte) a step of the next
// frame carries out.
void BattleFrame(Pc& pc, Com& com, Battle& b) {
  BattleStateRecord& s = b.BattleState;
  Regenerate(s);                      // shields and laser energy
  UpdatePanel(pc, s, b.PanelMemory);  // the gauges that changed
  DrawStars(b);                       // the sky moves by the last turn
  SightObjects(pc, b, s.PlayerPitch, s.PlayerYaw, s.PlayerRoll, s.ViewDirection);  // range, view
  DrawScene(b, s.PlayerPitch, s.ViewDirection);  // the objects in view, far to near
  EnemyLaserEffect(b);                           // an opponent's hit from the last object pass
  LaserStep(pc, com, b);                         // the pilot's pending shot
  SendTypedKey(pc, com, b);                      // one typed key to the opponent
  MessageStep(pc, b.MessageLine);                // one character of the message line
  DrawCrosshair(b.Drawing, s.ViewDirection);     // front and rear views only
  PresentView(pc, b.Drawing);                    // the picture, at vertical retrace
  ObjectPass(pc, com, b);                        // every object's behaviour, then spawning
  PilotStep(pc, b);                              // view, fire and speed keys, steering, world shift
  LinkAndPace(pc, com, b);                       // a duel's lock-step, then the frame's ticks
  Collisions(pc, com, b);                        // objects that reach the pilot
}

std::uint16_t EndCheck(Pc& pc, Com& com, Battle& b) {
  BattleStateRecord& s = b.BattleState;
  if (b.KeyState.KeyEsc || s.PlayerDead) {
    ComSend(pc, com, kLinkLeave);
    return kEndLost;
  }
  if (s.FinishCountdown != 0 && --s.FinishCountdown == 0) return kEndWon;
  return 0;
}

void BattleFinish(Pc& pc, Battle& b) {
  pc.Cli();
  pc.SetVector(kDivideErrorVector, b.SavedDivideError);
  pc.Sti();
}

std::uint16_t RunBattle(Pc& pc, Com& com, Battle& b, const std::uint8_t* enemyName,
                        std::uint8_t battleMode) {
  BattleEntry(pc, com, b, enemyName, battleMode);
  std::uint16_t endCode = 0;
  while (endCode == 0) {
    BattleFrame(pc, com, b);
    endCode = EndCheck(pc, com, b);
  }
  BattleFinish(pc, b);
  return static_cast<std::uint16_t>(b.BattleState.BattlePoints | endCode);
}

}  // namespace kestrane
