#include "rules/flight.h"

#include "maths/trig.h"
#include "platform/pc.h"
#include "render/stars.h"
#include "rules/motion.h"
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

void PitchTurn(int vp, std::uint16_t& pitch, std::uint16_t& yaw, std::uint16_t& roll) {
  SinCos(2 * vp, RotWorkB);
  SinCos(-roll, RotCamRoll);
  SinCos(-yaw, RotCamYaw);
  SinCos(-pitch, RotCamPitch);

  std::int16_t fx = 0, fy = 0, fz = 10000;
  ShipToWorld(fx, fy, fz);
  const std::uint16_t theta = ArcTan2(fy, fz);
  SinCos(theta, RotWorkA);
  std::int16_t ry = fy, rho = fz;
  Rotate(RotWorkA, ry, rho);
  const std::uint16_t phi = ArcTan2(fx, rho);

  SinCos(theta - 1024, RotWorkA);
  std::int16_t ux = 0, uy = -10000, uz = 0;
  ShipToWorld(ux, uy, uz);
  std::int16_t u1 = uy, u2 = uz;
  Rotate(RotWorkA, u1, u2);
  SinCos(1024 - phi, RotWorkB);
  std::int16_t w = ux, unused = u2;
  Rotate(RotWorkB, w, unused);

  roll = ArcTan2(w, u1);
  yaw = phi;
  pitch = theta;
}

namespace {

void SelectView() {
  std::uint16_t view = 0;
  if (KeyState.KeyFront) {
    view = kViewFront;
  } else if (KeyState.KeyRear) {
    view = kViewRear;
  } else if (KeyState.KeyLeftView) {
    view = kViewLeft;
  } else if (KeyState.KeyRightView) {
    view = kViewRight;
  } else {
    return;
  }
  if (view == BattleState.ViewDirection) return;
  BattleState.ViewDirection = view;
  ScatterStars();
}

void ChangeSpeed() {
  int s = BattleState.PlayerSpeed;
  if (KeyState.KeyFaster) {
    BattleState.ControlByte |= 0x44;
    s = SpeedUp(s);
    BattleState.VelocityStale = 1;
  }
  if (KeyState.KeySlower) {
    BattleState.ControlByte |= 0x48;
    s = SlowDown(s);
    BattleState.VelocityStale = 1;
  }
  BattleState.PlayerSpeed = static_cast<std::uint16_t>(s);
}

// Every slot, live or not, moves by minus the pilot's velocity (24-bit).
void ShiftWorld() {
  const auto& v = BattleState.PlayerVelocity;
  for (WorldObject& object : ObjectTable) {
    object.PosX = Wrap24(object.PosX - v[0]);
    object.PosY = Wrap24(object.PosY - v[1]);
    object.PosZ = Wrap24(object.PosZ - v[2]);
  }
}

}  // namespace

void ComputePlayerVelocity() {
  BattleStateRecord& b = BattleState;
  SinCos(-(b.PlayerPitch + 1024), RotWorkA);
  SinCos(b.PlayerYaw + 1024, RotWorkB);
  std::int16_t vx = 0;
  auto t = static_cast<std::int16_t>(b.PlayerSpeed);
  Rotate(RotWorkB, vx, t);
  std::int16_t vy = 0, vz = t;
  Rotate(RotWorkA, vy, vz);
  b.PlayerVelocity = {vx, vy, vz};
}

void ShipToWorld(std::int16_t& x, std::int16_t& y, std::int16_t& z) {
  Rotate(RotWorkB, y, z);
  Rotate(RotCamRoll, x, y);
  Rotate(RotCamYaw, x, z);
  Rotate(RotCamPitch, y, z);
}

void PilotStep(Pc& pc) {
  BattleStateRecord& b = BattleState;
  SelectView();
  b.ControlByte = 0;
  FireKeys(pc);
  ChangeSpeed();

  int p = 0;
  int r = 0;
  if (b.ControlByte == 0) {
    b.ControlByte = static_cast<std::uint8_t>(4 * KeyState.KeyDown + 8 * KeyState.KeyUp +
                                              16 * KeyState.KeyRight + 32 * KeyState.KeyLeft);
    p = KeyState.KeyDown - KeyState.KeyUp;
    r = KeyState.KeyRight - KeyState.KeyLeft;
  }
  const bool keyDamp = (b.ModeCopy & kModeOwnKeyDamp) != 0;
  const int vr = TurnValue(r, b.RollRate, keyDamp);
  const int vp = TurnValue(p, b.PitchRate, keyDamp);
  b.StarMotion = static_cast<std::uint16_t>((vr & 0xFF) | ((-vp & 0xFF) << 8));

  RollTurn(vr, b.PlayerRoll);
  if (vp != 0) {
    PitchTurn(vp, b.PlayerPitch, b.PlayerYaw, b.PlayerRoll);
    b.VelocityStale = 1;
  }
  if (b.VelocityStale) {
    b.VelocityStale = 0;
    ComputePlayerVelocity();
  }
  ShiftWorld();
}

}  // namespace kestrane
