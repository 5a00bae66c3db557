#include "rules/remote.h"

#include "render/message.h"
#include "rules/damage.h"
#include "rules/flight.h"
#include "rules/motion.h"
#include "rules/protocol.h"
#include "rules/weapons.h"
#include "state/battle_state.h"
#include "state/world.h"

namespace kestrane {

namespace {

int Held(std::uint8_t control, std::uint8_t bit) { return (control & bit) ? 1 : 0; }

}  // namespace

void RemoteShip(Pc& pc, Battle& b, int slot) {
  BattleStateRecord& s = b.BattleState;
  WorldObject& ship = b.ObjectTable[static_cast<std::size_t>(slot)];
  const std::uint8_t control = s.OpponentControl;

  int p = 0;
  int r = 0;
  if (control & Control::EventForm) {
    // The sender's own speed rule, so this copy keeps its speed exactly.
    int speed = ship.Speed;
    if (control & Control::EventFaster) speed = SpeedUp(speed);
    if (control & Control::EventSlower) speed = SlowDown(speed);
    ship.Speed = static_cast<std::int8_t>(speed);
    if (control & Control::EventLaser) {
      b.IncomingLaserState.IncomingLaser = 1;
      b.IncomingLaserState.IncomingLaserSource = static_cast<std::uint8_t>(slot);
    }
    if (control & Control::EventMissile) {
      LaunchEnemyMissile(pc, b, slot);
      QueueMessage(b.MessageLine, "Incoming missile!\r");
    }
    if (control & Control::EventOut) {
      // The opponent is out on its own computer: the lock-step stops here.
      s.FinishCountdown = kFinishFrames;
      s.ModeCopy = static_cast<std::uint8_t>(s.ModeCopy & ~kModeDuel);
      QueueMessage(b.MessageLine, "You won this battle!\r");
      DestroyObject(pc, b, slot);
    }
    // The rest of the frame works on the slot as it now stands, as in a
    // frame without keys.
  } else {
    // The opponent's Up dives: the opposite sign to the local pilot's input.
    p = Held(control, Control::SteerUp) - Held(control, Control::SteerDown);
    r = Held(control, Control::SteerRight) - Held(control, Control::SteerLeft);
  }

  const bool keyDamp = (s.ModeCopy & kModeEnemyKeyDamp) != 0;
  const int vr = TurnValue(r, s.RemoteRollRate, keyDamp);
  const int vp = TurnValue(p, s.RemotePitchRate, keyDamp);
  RollTurn(vr, ship.Roll);
  if (vp != 0) PitchTurn(b.Registers, vp, ship.Pitch, ship.Yaw, ship.Roll);
  SetVelocity(b.Registers, ship);
  MoveObject(pc, ship);
}

}  // namespace kestrane
