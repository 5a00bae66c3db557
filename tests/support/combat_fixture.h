#pragma once
// The engine fixture with the weapons' and the incoming laser's state put
// back, an empty message line and view buffer, and helpers that place objects
// where this frame's scene pass would have seen them.
#include <bit>
#include <string>

#include "render/message.h"
#include "render/screen.h"
#include "rules/damage.h"
#include "rules/weapons.h"
#include "state/keys.h"
#include "support/engine_fixture.h"

namespace kestrane::test {

class CombatTest : public EngineTest {
 protected:
  CombatTest() {
    WeaponState = {0, 0, kNoSlot};
    IncomingLaserState = {};
    ResetMessages();
    ViewBuffer = {};
    BattleState.LaserEnergy = kLaserFull;
    BattleState.MissilesLeft = 3;
  }

  // The next Random() returns `value`.
  static void NextRandom(std::uint16_t value) { RandState = {value, 0, 0}; }

  // An active object of `kind` that the scene pass found in view at camera
  // (x, y, depth), with the same world position.
  WorldObject& InView(int slot, std::uint8_t kind, std::int16_t x, std::int16_t y,
                      std::uint16_t depth, std::uint8_t hits = 70) {
    WorldObject& o = ObjectTable[static_cast<std::size_t>(slot)];
    o = {};
    o.Flags = static_cast<std::uint8_t>(kActive | kInView);
    o.SetKind(kind);
    o.ViewX = x;
    o.ViewY = y;
    o.ViewZ = depth;
    o.PosX = x;
    o.PosY = y;
    o.PosZ = depth;
    o.Hits = hits;
    o.State = kOnRadar;
    return o;
  }

  // The text queued on the message line and not shown yet.
  static std::string Queued() {
    std::string text;
    for (std::uint16_t i = MessageLine.MsgRead; i != MessageLine.MsgWrite;
         i = static_cast<std::uint16_t>((i + 1) % kMessageRingSize)) {
      text += static_cast<char>(MessageLine.MessageRing[i]);
    }
    return text;
  }

  static bool Lit(int x, int y) {
    return (ViewBuffer[static_cast<std::size_t>(y) * kViewBytesPerRow +
                       static_cast<std::size_t>(x / 8)] &
            PixelMask[static_cast<std::size_t>(x % 8)]) != 0;
  }
  static int LitPixels() {
    int n = 0;
    for (std::uint8_t b : ViewBuffer) n += std::popcount(b);
    return n;
  }
};

// A ship of kind 7 in view at depth 3000 in slot 2, and Ctrl held.
class MissileTest : public CombatTest {
 protected:
  MissileTest() {
    KeyState.KeyCtrl = 1;
    target = &InView(2, 7, 0, 0, 3000);
  }
  WorldObject* target;
};

}  // namespace kestrane::test
