#pragma once
// A fresh emulated PC with a test cable on COM1, and the engine's static
// state put back to known values before each test.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/battle.h"
#include "engine/keyboard.h"
#include "engine/world.h"
#include "link/com.h"
#include "shell/fake_line.h"
#include "platform/pc.h"

namespace kestrane::test {

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    auto cable = std::make_unique<FakeLine>(pc);
    cable->carrier = true;
    line = cable.get();
    pc.com(0).Attach(std::move(cable));
    ComOpen(pc, 1, ring.data(), 500, rxRead, rxWrite, 400, 100, rxFlag);
    ObjectTable = {};
    BattleState = {};
    BattleState.PlayerSpeed = kStartSpeed;
    ComputePlayerVelocity();  // as the set-up: the work registers hold the pilot's motion
    BattleState.Shields = kShieldsFull;
    BattleState.ShipLimit = 1;
    RandState = {12345, 4321, 0};
    KeyState = {};
  }
  ~EngineTest() override { ComClose(pc); }

  // What went out on the test cable (it takes every byte at once).
  std::vector<std::uint8_t> Sent() {
    pc.Poll();
    return {line->sent.begin(), line->sent.end()};
  }

  Pc pc{Clock::Kind::Virtual, 12 * 3600};
  FakeLine* line = nullptr;
  std::array<std::uint8_t, 512> ring{};
  std::uint16_t rxRead = 0, rxWrite = 0;
  std::uint8_t rxFlag = 0;
};

}  // namespace kestrane::test
