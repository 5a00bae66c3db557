#pragma once
// A fresh battle state for each test: as at program start, with the pilot's
// ship as the set-up leaves it.
#include <gtest/gtest.h>

#include "state/battle_state.h"
#include "state/keys.h"
#include "state/world.h"

namespace kestrane::test {

class StateTest : public ::testing::Test {
 protected:
  StateTest() {
    b.BattleState.PlayerSpeed = kStartSpeed;
    b.BattleState.Shields = kShieldsFull;
    b.BattleState.ShipLimit = 1;
  }

  Battle b;
};

}  // namespace kestrane::test
