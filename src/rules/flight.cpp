#include "rules/flight.h"

#include "maths/trig.h"
#include "platform/pc.h"
#include "rules/motion.h"
#include "rules/protocol.h"
#include "rules/weapons.h"
#include "state/battle_state.h"
#include "state/keys.h"
#include "state/world.h"

namespace kestrane {

namespace {

// Moves a rate two steps toward 0 without passing it.
std::int8_t Damp(std::int8_t rate) {
  if (rate > 0) return static_cast<std::int8_t>(rate > 2 ? rate - 2 : 0);
  if (rate < 0) return static_cast<std::int8_t>(rate < -2 ? rate + 2 : 0);
  return 0;
}

}  // namespace

int SpeedUp(int speed) { return speed + 2 >= 36 ? 35 : speed + 2; }
int SlowDown(int speed) { return speed - 2 < 0 ? 0 : speed - 2; }

int TurnValue(int input, std::int8_t& rate, bool keyDamp) {
  if (keyDamp && input == 0) rate = Damp(rate);
  const int value = input + rate;
  if (value > -24 && value < 24) rate = static_cast<std::int8_t>(value);
  return value;
}

void RollTurn(int vr, std::uint16_t& roll) {
  if (vr == 0) return;
  int c = -vr;
  if (c > 23) c = 23;
  if (c < -23) c = -23;
  roll = static_cast<std::uint16_t>(roll + 2 * c);
}

void PitchTurn(RotationRegisters& rot, int vp, std::uint16_t& pitch, std::uint16_t& yaw,
               std::uint16_t& roll) {
  SinCos(2 * vp, rot.RotWorkB);
  SinCos(-roll, rot.RotCamRoll);
  SinCos(-yaw, rot.RotCamYaw);
  SinCos(-pitch, rot.RotCamPitch);

  std::int16_t fx = 0, fy = 0, fz = 10000;
  ShipToWorld(rot, fx, fy, fz);
  const std::uint16_t theta = ArcTan2(fy, fz);
  SinCos(theta, rot.RotWorkA);
  std::int16_t ry = fy, rho = fz;
  Rotate(rot.RotWorkA, ry, rho);
  const std::uint16_t phi = ArcTan2(fx, rho);

  SinCos(theta - 1024, rot.RotWorkA);
  std::int16_t ux = 0, uy = -10000, uz = 0;
  ShipToWorld(rot, ux, uy, uz);
  std::int16_t u1 = uy, u2 = uz;
  Rotate(rot.RotWorkA, u1, u2);
  SinCos(1024 - phi, rot.RotWorkB);
  std::int16_t w = ux, unused = u2;
  Rotate(rot.RotWorkB, w, unused);

  roll = ArcTan2(w, u1);
  yaw = phi;
  pitch = theta;
}

namespace {

void SelectView(Battle& b) {
  const KeyStateRecord& keys = b.KeyState;
  std::uint16_t view = 0;
  if (keys.KeyFront) {
    view = kViewFront;
  } else if (keys.KeyRear) {
    view = kViewRear;
  } else if (keys.KeyLeftView) {
    view = kViewLeft;
  } else if (keys.KeyRightView) {
    view = kViewRight;
  } else {
    return;
  }
  if (view == b.BattleState.ViewDirection) return;
  b.BattleState.ViewDirection = view;
  ScatterStars(b.Stars, b.RandState);
}

void ChangeSpeed(BattleStateRecord& s, const KeyStateRecord& keys) {
  int speed = s.PlayerSpeed;
  if (keys.KeyFaster) {
    s.ControlByte |= Control::Events(Control::kEventFaster);
    speed = SpeedUp(speed);
    s.VelocityStale = 1;
  }
  if (keys.KeySlower) {
    s.ControlByte |= Control::Events(Control::kEventSlower);
    speed = SlowDown(speed);
    s.VelocityStale = 1;
  }
  s.PlayerSpeed = static_cast<std::uint16_t>(speed);
}

// Every slot, live or not, moves by minus the pilot's velocity (24-bit).
void ShiftWorld(ObjectTableType& objects, const std::array<std::int16_t, 3>& v) {
  for (WorldObject& object : objects) {
    object.PosX = Wrap24(object.PosX - v[0]);
    object.PosY = Wrap24(object.PosY - v[1]);
    object.PosZ = Wrap24(object.PosZ - v[2]);
  }
}

}  // namespace

void ComputePlayerVelocity(BattleStateRecord& s, RotationRegisters& rot) {
  SinCos(-(s.PlayerPitch + 1024), rot.RotWorkA);
  SinCos(s.PlayerYaw + 1024, rot.RotWorkB);
  std::int16_t vx = 0;
  auto t = static_cast<std::int16_t>(s.PlayerSpeed);
  Rotate(rot.RotWorkB, vx, t);
  std::int16_t vy = 0, vz = t;
  Rotate(rot.RotWorkA, vy, vz);
  s.PlayerVelocity = {vx, vy, vz};
}

void ShipToWorld(const RotationRegisters& rot, std::int16_t& x, std::int16_t& y, std::int16_t& z) {
  Rotate(rot.RotWorkB, y, z);
  Rotate(rot.RotCamRoll, x, y);
  Rotate(rot.RotCamYaw, x, z);
  Rotate(rot.RotCamPitch, y, z);
}

void PilotStep(Pc& pc, Battle& b) {
  BattleStateRecord& s = b.BattleState;
  const KeyStateRecord& keys = b.KeyState;
  SelectView(b);
  s.ControlByte = 0;
  FireKeys(pc, b);
  ChangeSpeed(s, keys);

  int p = 0;
  int r = 0;
  if (s.ControlByte == 0) {
    s.ControlByte = Control::Steering(keys.KeyLeft, keys.KeyRight, keys.KeyUp, keys.KeyDown);
    p = keys.KeyDown - keys.KeyUp;
    r = keys.KeyRight - keys.KeyLeft;
  }
  const bool keyDamp = (s.ModeCopy & kModeOwnKeyDamp) != 0;
  const int vr = TurnValue(r, s.RollRate, keyDamp);
  const int vp = TurnValue(p, s.PitchRate, keyDamp);
  s.StarMotion = static_cast<std::uint16_t>((vr & 0xFF) | ((-vp & 0xFF) << 8));

  RollTurn(vr, s.PlayerRoll);
  if (vp != 0) {
    PitchTurn(b.Registers, vp, s.PlayerPitch, s.PlayerYaw, s.PlayerRoll);
    s.VelocityStale = 1;
  }
  if (s.VelocityStale) {
    s.VelocityStale = 0;
    ComputePlayerVelocity(s, b.Registers);
  }
  ShiftWorld(b.ObjectTable, s.PlayerVelocity);
}

}  // namespace kestrane
