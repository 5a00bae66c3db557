#include "rules/remote.h"

#include "rules/damage.h"
#include "rules/flight.h"
#include "rules/motion.h"
#include "rules/protocol.h"
#include "rules/weapons.h"
#include "state/battle_state.h"
#include "state/world.h"

namespace kestrane {

void RemoteShip(Pc& pc, Battle& b, int slot) {
  BattleStateRecord& s = b.BattleState;
  WorldObject& ship = b.ObjectTable[static_cast<std::size_t>(slot)];
  const Control::Fields c = Control::Decode(s.OpponentControl);

  int p = 0;
  int r = 0;
  if (c.eventForm) {
    // The sender's own speed rule, so this copy keeps its speed exactly.
    int speed = ship.Speed;
    if (c.faster) speed = SpeedUp(speed);
    if (c.slower) speed = SlowDown(speed);
    ship.Speed = static_cast<std::int8_t>(speed);
    if (c.laser) {
      b.IncomingLaserState.IncomingLaser = 1;
      b.IncomingLaserState.IncomingLaserSource = static_cast<std::uint8_t>(slot);
    }
    if (c.missile) {
      LaunchEnemyMissile(pc, b, slot);
      QueueMessage(b.MessageLine, "Incoming missile!\r");
    }
    if (c.out) {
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
    p = int{c.up} - int{c.down};
    r = int{c.right} - int{c.left};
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
