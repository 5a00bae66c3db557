#pragma once
// The engine fixture with full laser energy and three missiles; objects are
// placed with support/objects.h.
#include <bit>
#include <string>

#include "render/message.h"
#include "render/screen.h"
#include "rules/damage.h"
#include "rules/weapons.h"
#include "state/keys.h"
#include "support/engine_fixture.h"
#include "support/objects.h"

namespace kestrane::test {

class CombatTest : public EngineTest {
 protected:
  CombatTest() {
    b.BattleState.LaserEnergy = kLaserFull;
    b.BattleState.MissilesLeft = 3;
  }

  // The next Random returns `value`.
  void NextRandom(std::uint16_t value) { b.RandState = {value, 0, 0}; }

  // The text queued on the message line and not shown yet.
  std::string Queued() const {
    std::string text;
    for (std::uint16_t i = b.MessageLine.MsgRead; i != b.MessageLine.MsgWrite;
         i = static_cast<std::uint16_t>((i + 1) % kMessageRingSize)) {
      text += static_cast<char>(b.MessageLine.MessageRing[i]);
    }
    return text;
  }

  bool Lit(int x, int y) const {
    return (b.Drawing.ViewBuffer[static_cast<std::size_t>(y) * kViewBytesPerRow +
                                 static_cast<std::size_t>(x / 8)] &
            kPixelMask[static_cast<std::size_t>(x % 8)]) != 0;
  }
  int LitPixels() const {
    int n = 0;
    for (std::uint8_t byte : b.Drawing.ViewBuffer) n += std::popcount(byte);
    return n;
  }
};

// A ship of kind 7 in view at depth 3000 in slot 2, and Ctrl held.
class MissileTest : public CombatTest {
 protected:
  MissileTest() {
    b.KeyState.KeyCtrl = 1;
    target = &InView(b.ObjectTable, 2, 7, 0, 0, 3000);
  }
  WorldObject* target;
};

}  // namespace kestrane::test
