/*
 * Checks the lock-step link between two players, from held keys to the byte on the wire and from
 * received bytes back to the battle state. One control byte per frame carries either arrows or
 * events, and bit 7 marks it apart from chat text. An exchange works through the receive ring
 * until it meets such a byte, then answers with its own. Received bytes are placed in the ring by
 * hand, and sent ones are read from the fixture's recording line.
 */
#include "rules/protocol.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "link/com.h"
#include "render/message.h"
#include "state/battle_state.h"
#include "state/keys.h"
#include "support/combat_fixture.h"

namespace kestrane::test {
namespace {

class ProtocolTest : public CombatTest {
 protected:
  // Bytes as the receive interrupt would have put them into the ring.
  void Arrive(std::initializer_list<std::uint8_t> bytes) {
    // Only the write index moves, wrapping at the buffer's size, so the bytes wait in arrival
    // order for the exchange to read.
    for (std::uint8_t byte : bytes) {
      com.RxBuffer[com.RxWrite] = byte;
      com.RxWrite = static_cast<std::uint16_t>((com.RxWrite + 1) % com.RxBuffer.size());
    }
  }
  std::uint8_t NextInRing() { return ComReceive(pc, com); }
};

// The pilot step's byte as it goes out on the line.
// The control byte's two forms on the wire, and each read back by its bits
// alone (a bit of the other form reads as nothing).
TEST(ControlByte, EachFieldHasItsBitAndReadsBackAlone) {
  using F = Control::Fields;
  // Both forms share the bits 0x20 to 0x04, and 0x40 tells them apart: 0x60 is the laser event,
  // 0x20 alone is left. A decoder that ignored 0x40 would set two fields for one byte, which the
  // inner loop would catch.
  const struct {
    std::uint8_t byte, wire;
    bool F::*field;
  } cases[] = {
      {Control::Events(Control::kEventLaser), 0x60, &F::laser},
      {Control::Events(Control::kEventMissile), 0x50, &F::missile},
      {Control::Events(Control::kEventSlower), 0x48, &F::slower},
      {Control::Events(Control::kEventFaster), 0x44, &F::faster},
      {Control::Events(Control::kEventOut), 0x42, &F::out},
      {Control::Steering(true, false, false, false), 0x20, &F::left},
      {Control::Steering(false, true, false, false), 0x10, &F::right},
      {Control::Steering(false, false, true, false), 0x08, &F::up},
      {Control::Steering(false, false, false, true), 0x04, &F::down},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.byte, c.wire);
    const F read = Control::Decode(static_cast<std::uint8_t>(c.byte | Control::kMark));
    EXPECT_EQ(read.eventForm, (c.wire & Control::kEventForm) != 0) << int{c.wire};
    for (const auto& other : cases) EXPECT_EQ(read.*other.field, &other == &c) << int{c.wire};
  }
  EXPECT_EQ(kLinkStart, 0x80);
  // The same bits as a marked out event: 0x80 + 0x42.
  EXPECT_EQ(kLinkLeave, 0xC2);
}

// An event displaces the arrows because they share bits. F9 with Down gives 0x80 + 0x40 + 0x08 =
// 0xC8; letting Down through would add 0x04, which reads as faster in the event form. Alt without
// the opponent under the crosshair is no event, so Left still goes out as 0xA0.
TEST_F(ProtocolTest, ControlByteOnTheWireFromTheHeldKeys) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t KeyStateRecord::*> held;
    bool opponentUnderCrosshair;
    std::uint8_t wire;
  } cases[] = {
      {"nothing held: the start byte's value", {}, false, 0x80},
      {"Up and Left", {&KeyStateRecord::KeyUp, &KeyStateRecord::KeyLeft}, false, 0xA8},
      {"Up and Down both go out", {&KeyStateRecord::KeyUp, &KeyStateRecord::KeyDown}, false, 0x8C},
      {"Alt on the opponent, F10 and arrows: no arrows",
       {&KeyStateRecord::KeyAlt, &KeyStateRecord::KeyFaster, &KeyStateRecord::KeyUp,
        &KeyStateRecord::KeyRight},
       true,
       0xE4},
      {"Alt on nothing, Left", {&KeyStateRecord::KeyAlt, &KeyStateRecord::KeyLeft}, false, 0xA0},
      {"F9 with Down", {&KeyStateRecord::KeySlower, &KeyStateRecord::KeyDown}, false, 0xC8},
  };
  for (const Case& c : cases) {
    b.ObjectTable = {};
    b.KeyState = {};
    // Sent bytes pile up in the recording line, so it is emptied to leave this case's single byte.
    line->sent.clear();
    if (c.opponentUnderCrosshair) InView(b.ObjectTable, 0, 0, 0, 0, 3000).State |= kRemoteOwned;
    for (auto key : c.held) b.KeyState.*key = 1;
    PilotStep(pc, b);
    b.KeyState.KeyEsc = 0;
    ASSERT_TRUE(SendControl(pc, com, b)) << c.name;
    EXPECT_EQ(Sent(), std::vector<std::uint8_t>{c.wire}) << c.name;
  }
}

// With seven data bits and space parity the mark would be stripped, turning 0xA8 into 0x28, and
// the other side would take it for text.
TEST_F(ProtocolTest, ControlByteBypassesTheParityAdjustment) {
  ComSetLine(pc, com, 9600, 7, 1, 'S');  // ComSend would clear bit 7
  b.BattleState.ControlByte = 0x28;
  ASSERT_TRUE(SendControl(pc, com, b));
  EXPECT_EQ(Sent(), std::vector<std::uint8_t>{0xA8});
  ComSetLine(pc, com, 9600, 8, 1, 'N');
}

// The two letters go to the message line and the shared-loss byte sets its flag; neither ends the
// exchange. 0x88 does, and 0xC2 must wait, since taking two control bytes in one frame would break
// the lock-step.
TEST_F(ProtocolTest, ExchangeHandlesChatAndSharedLossUpToTheControlByte) {
  b.BattleState.ControlByte = 0x10;
  Arrive({'h', 'i', kLinkSharedLost, 0x88, 0xC2});
  EXPECT_TRUE(LinkExchange(pc, com, b));
  EXPECT_EQ(b.BattleState.OpponentControl, 0x88);
  EXPECT_EQ(b.BattleState.SharedObjectLost, 1);
  EXPECT_EQ(Queued(), "hi");
  EXPECT_EQ(Sent(), std::vector<std::uint8_t>{0x90});
  // The next frame's byte stays in the ring.
  EXPECT_EQ(NextInRing(), 0xC2);
}

// With nothing in the ring, Esc is the way out of the wait: the result is false and the opponent's
// last control byte stays as it was.
TEST_F(ProtocolTest, HeldEscEndsTheWaitForASilentOpponent) {
  b.KeyState.KeyEsc = 1;
  b.BattleState.OpponentControl = 0x80;
  EXPECT_FALSE(LinkExchange(pc, com, b));
  EXPECT_EQ(b.BattleState.OpponentControl, 0x80);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ProtocolTest, HeldEscSkipsTheAnswerToAnArrivedControlByte) {
  b.KeyState.KeyEsc = 1;
  Arrive({0xD0});
  EXPECT_TRUE(LinkExchange(pc, com, b));  // the frame is paced as usual
  EXPECT_EQ(b.BattleState.OpponentControl, 0xD0);
  EXPECT_TRUE(Sent().empty());
}

// The lock-step waits: the opponent's byte arrives while the exchange idles.
TEST_F(ProtocolTest, ExchangeWaitsForTheByte) {
  class LateLine final : public Line {
   public:
    void Poll() override {}
    bool CanSend() override { return true; }
    void Send(std::uint8_t) override {}
    std::optional<std::uint8_t> Receive() override {
      // The first 49 polls find nothing, the 50th delivers the control byte, and the line is
      // silent again afterwards.
      if (++polls < 50) return std::nullopt;
      if (polls == 50) return std::uint8_t{0x84};
      return std::nullopt;
    }
    bool Carrier() override { return true; }
    int polls = 0;
  };
  auto late = std::make_unique<LateLine>();
  // The port takes over ownership in the next line, so the plain pointer is kept to read the poll
  // count later.
  LateLine* raw = late.get();
  pc.com(0).Attach(std::move(late));
  EXPECT_TRUE(LinkExchange(pc, com, b));
  EXPECT_EQ(b.BattleState.OpponentControl, 0x84);
  EXPECT_GE(raw->polls, 50);
}

}  // namespace
}  // namespace kestrane::test
