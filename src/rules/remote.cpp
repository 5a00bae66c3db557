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

void RemoteShip(Pc& pc, int slot) {
  BattleStateRecord& b = BattleState;
  WorldObject& ship = ObjectTable[static_cast<std::size_t>(slot)];
  const std::uint8_t control = b.OpponentControl;

  int p = 0;
  int r = 0;
  if (control & Control::EventForm) {
    // The sender's own speed rule, so this copy keeps its speed exactly.
    int speed = ship.Speed;
    if (control & Control::EventFaster) speed = SpeedUp(speed);
    if (control & Control::EventSlower) speed = SlowDown(speed);
    ship.Speed = static_cast<std::int8_t>(speed);
    if (control & Control::EventLaser) {
      IncomingLaserState.IncomingLaser = 1;
      IncomingLaserState.IncomingLaserSource = static_cast<std::uint8_t>(slot);
    }
    if (control & Control::EventMissile) {
      LaunchEnemyMissile(pc, slot);
      QueueMessage("Incoming missile!\r");
    }
    if (control & Control::EventOut) {
      // The opponent is out on its own computer: the lock-step stops here.
      b.FinishCountdown = kFinishFrames;
      b.ModeCopy = static_cast<std::uint8_t>(b.ModeCopy & ~kModeDuel);
      QueueMessage("You won this battle!\r");
      DestroyObject(pc, slot);
    }
    // The rest of the frame works on the slot as it now stands, as in a
    // frame without keys.
  } else {
    // The opponent's Up dives: the opposite sign to the local pilot's input.
    p = Held(control, Control::SteerUp) - Held(control, Control::SteerDown);
    r = Held(control, Control::SteerRight) - Held(control, Control::SteerLeft);
  }

  const bool keyDamp = (b.ModeCopy & kModeEnemyKeyDamp) != 0;
  const int vr = TurnValue(r, b.RemoteRollRate, keyDamp);
  const int vp = TurnValue(p, b.RemotePitchRate, keyDamp);
  RollTurn(vr, ship.Roll);
  if (vp != 0) PitchTurn(vp, ship.Pitch, ship.Yaw, ship.Roll);
  SetVelocity(ship);
  MoveObject(pc, ship);
}

}  // namespace kestrane
