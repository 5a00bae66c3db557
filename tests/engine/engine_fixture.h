#pragma once
// A fresh emulated PC with a test cable on COM1, and the engine's static
// state put back to known values before each test.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "engine/battle.h"
#include "engine/keyboard.h"
#include "engine/world.h"
#include "link/com.h"
#include "platform/line/line.h"
#include "platform/pc.h"

namespace kestrane::test {

class TestLine final : public Line {
 public:
  void Poll() override {}
  bool CanSend() override { return true; }
  void Send(std::uint8_t byte) override { sent.push_back(byte); }
  std::optional<std::uint8_t> Receive() override { return std::nullopt; }
  bool Carrier() override { return true; }
  std::vector<std::uint8_t> sent;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    auto cable = std::make_unique<TestLine>();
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

  // Lets the UART's transmitter drain onto the test cable.
  std::vector<std::uint8_t> Sent() {
    for (int i = 0; i < 20; ++i) pc.Idle();
    return line->sent;
  }

  Pc pc{Clock::Kind::Virtual, 12 * 3600};
  TestLine* line = nullptr;
  std::array<std::uint8_t, 512> ring{};
  std::uint16_t rxRead = 0, rxWrite = 0;
  std::uint8_t rxFlag = 0;
};

}  // namespace kestrane::test
