#pragma once
// The battle's static state put back to known values before each test.
#include <gtest/gtest.h>

#include "state/battle_state.h"
#include "state/keys.h"
#include "state/world.h"

namespace kestrane::test {

class StateTest : public ::testing::Test {
 protected:
  StateTest() {
    ObjectTable = {};
    BattleState = {};
    BattleState.PlayerSpeed = kStartSpeed;
    BattleState.Shields = kShieldsFull;
    BattleState.ShipLimit = 1;
    RandState = {12345, 4321, 0};
    KeyState = {};
  }
};

}  // namespace kestrane::test
