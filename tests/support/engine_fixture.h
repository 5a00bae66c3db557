#pragma once
// The state fixture with a fresh emulated PC, a test cable on COM1 opened by
// the serial driver, and the work registers holding the pilot's motion as
// after the set-up.
#include <memory>
#include <vector>

#include "link/com.h"
#include "platform/pc.h"
#include "rules/flight.h"
#include "support/fake_line.h"
#include "support/state_fixture.h"

namespace kestrane::test {

class EngineTest : public StateTest {
 protected:
  EngineTest() {
    auto cable = std::make_unique<FakeLine>(pc);
    cable->carrier = true;
    line = cable.get();
    pc.com(0).Attach(std::move(cable));
    ComOpen(pc, com, 1, 400, 100);
    ComputePlayerVelocity(b.BattleState, b.Registers);
  }
  ~EngineTest() override { ComClose(pc, com); }

  // What went out on the test cable (it takes every byte at once).
  std::vector<std::uint8_t> Sent() {
    pc.Poll();
    return {line->sent.begin(), line->sent.end()};
  }

  Pc pc{Clock::Kind::Virtual, 12 * 3600};
  FakeLine* line = nullptr;
  Com com;
};

}  // namespace kestrane::test
