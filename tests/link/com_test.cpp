/*
 * Drives the serial driver against a simulated PC whose four ports carry fake lines, and checks
 * what it leaves in the UART registers, interrupt vectors, receive ring and sent bytes. Incoming
 * bytes are queued on a fake line, reach the ring through the receive interrupt as simulated time
 * passes, and are then taken out with ComReceive. Sent bytes, XOFF and XON land in the line's own
 * record. Nothing moves unless a test lets time pass, so a test must deliver bytes or wait for a
 * tick before it checks the result.
 */
#include "link/com.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/pc.h"
#include "support/fake_line.h"

namespace kestrane {
namespace {

class ComTest : public ::testing::Test {
 protected:
  ComTest() {
    // Each port takes ownership of its line; lines[] keeps bare pointers so that tests can queue
    // input and inspect output.
    for (int i = 0; i < 4; ++i) {
      auto line = std::make_unique<FakeLine>(pc);
      line->carrier = true;
      lines[i] = line.get();
      pc.com(i).Attach(std::move(line));
    }
    // Left so by an earlier use: an open empties the ring.
    com.RxRead = com.RxWrite = 99;
    com.RxFlag = 99;
  }
  // Also runs after tests that have closed the port themselves, so it relies on a second ComClose
  // doing no harm.
  ~ComTest() override { ComClose(pc, com); }

  // The two 10s set the flow control marks: XOFF goes out once 10 places are free, XON once no
  // more than 10 bytes are unread.
  void Open(std::uint16_t port) { ComOpen(pc, com, port, 10, 10); }
  // Lets the receive interrupt take every byte waiting on the line, one
  // character time after another.
  void Deliver(FakeLine& line) {
    // The cap makes a line that never drains fail the test instead of hanging it.
    for (int i = 0; i < 100000 && !line.incoming.empty(); ++i) pc.Idle();
    pc.Poll();
  }
  // The default 'a' is neither XON nor XOFF, so filling the ring with it leaves RxFlag alone.
  void Feed(FakeLine& line, std::size_t count, std::uint8_t value = 'a') {
    line.incoming.insert(line.incoming.end(), count, value);
    Deliver(line);
  }
  void NextTick() {
    const std::uint32_t start = pc.BiosTicks();
    while (pc.BiosTicks() == start) pc.Idle();
  }
  // Both sides are compared as char, so values above 0x7F match even where char is signed.
  std::size_t Count(const FakeLine& line, std::uint8_t value) const {
    return static_cast<std::size_t>(
        std::count(line.sent.begin(), line.sent.end(), static_cast<char>(value)));
  }

  Pc pc{Clock::Kind::Virtual, 12 * 3600};
  std::array<FakeLine*, 4> lines{};
  Com com;
};

// Ports 1 and 3 share vector 0x0C and IRQ 4, ports 2 and 4 share 0x0B and IRQ 3. Numbers outside 1
// to 4, here 0 and 7, select the fourth UART.
TEST_F(ComTest, PortNumberSelectsUartVectorAndIrq) {
  struct Case {
    std::uint16_t port;
    int uart;
    std::uint8_t vector;
    std::uint8_t irqBit;
  };
  for (const Case c : {Case{1, 0, 0x0C, 0x10}, Case{2, 1, 0x0B, 0x08}, Case{3, 2, 0x0C, 0x10},
                       Case{4, 3, 0x0B, 0x08}, Case{0, 3, 0x0B, 0x08}, Case{7, 3, 0x0B, 0x08}}) {
    SCOPED_TRACE(c.port);
    const Vector before = pc.GetVector(c.vector);
    const Vector tickBefore = pc.GetVector(0x1C);
    Open(c.port);
    EXPECT_EQ(pc.com(c.uart).ier(), 0x01);
    // 0x0B is DTR, RTS and OUT2; on a PC, OUT2 gates the UART's interrupt through to the
    // controller.
    EXPECT_EQ(pc.com(c.uart).mcr(), 0x0B);
    // A clear bit in the controller's mask at port 0x21 lets that IRQ through.
    EXPECT_EQ(pc.In(0x21) & c.irqBit, 0);
    EXPECT_NE(pc.GetVector(c.vector), before);
    EXPECT_NE(pc.GetVector(0x1C), tickBefore);
    EXPECT_EQ(com.RxRead, 0);
    EXPECT_EQ(com.RxWrite, 0);
    EXPECT_EQ(com.RxFlag, 0);

    // The byte arrives through the port's own interrupt.
    Feed(*lines[c.uart], 1, 0x42);
    std::uint16_t byte = 0;
    byte = ComReceive(pc, com);
    EXPECT_EQ(byte, 0x42);

    ComClose(pc, com);
    EXPECT_EQ(pc.com(c.uart).ier(), 0);
    EXPECT_EQ(pc.com(c.uart).mcr(), 0x0B) << "DTR stays on after closing";
    EXPECT_EQ(pc.GetVector(c.vector), before);
    EXPECT_EQ(pc.GetVector(0x1C), tickBefore);
  }
}

// The divisor is 115200 / baud, with the speed held to 50 through 19200: 25 gives 2304 and 38400
// gives 6. Data bits are held to 5 through 8 and stop bits to 1 or 2, so 4 and 3 give 0x04. M and
// S program 8 bits without parity, and an unknown letter such as 'x' counts as even.
TEST_F(ComTest, SetLineProgramsDivisorAndLineControl) {
  struct Case {
    std::uint16_t baud, data, stop;
    char parity;
    std::uint16_t divisor;
    std::uint8_t lcr;
  };
  Open(1);
  for (const Case c : {
           Case{2400, 8, 1, 'N', 48, 0x03},
           Case{300, 7, 2, 'e', 384, 0x1E},
           Case{9600, 7, 1, 'M', 12, 0x03},
           Case{9600, 8, 1, 's', 12, 0x03},
           Case{1200, 7, 1, 'O', 96, 0x0A},
           Case{1200, 8, 1, 'x', 96, 0x1B},
           Case{25, 8, 1, 'N', 2304, 0x03},
           Case{38400, 8, 1, 'N', 6, 0x03},
           Case{19200, 4, 3, 'N', 6, 0x04},
           Case{19200, 9, 0, 'N', 6, 0x03},
       }) {
    SCOPED_TRACE(c.baud);
    ComSetLine(pc, com, c.baud, c.data, c.stop, c.parity);
    EXPECT_EQ(pc.com(0).divisor(), c.divisor);
    EXPECT_EQ(pc.com(0).lcr(), c.lcr);
  }
}

// 7 bits with M or S leaves the same LCR, 0x03, as 8N1, so the register alone cannot give those
// formats back.
TEST_F(ComTest, GetLineReadsTheUartBack) {
  struct Case {
    std::uint16_t baud, data, stop;
    char parity;
    std::uint16_t gotBaud, gotData, gotStop;
    char gotParity;
  };
  Open(2);
  for (const Case c : {
           Case{2400, 8, 1, 'N', 2400, 8, 1, 'N'},
           Case{300, 7, 2, 'E', 300, 7, 2, 'E'},
           Case{1200, 6, 1, 'O', 1200, 6, 1, 'O'},
           Case{9600, 7, 1, 'M', 9600, 7, 1, 'M'},
           Case{9600, 7, 1, 'S', 9600, 7, 1, 'S'},
           Case{50, 5, 2, 'N', 50, 5, 2, 'N'},
           Case{19200, 8, 1, 'N', 19200, 8, 1, 'N'},
       }) {
    SCOPED_TRACE(c.baud);
    ComSetLine(pc, com, c.baud, c.data, c.stop, c.parity);
    const LineFormat line = ComGetLine(pc, com);
    EXPECT_EQ(line.Baud, c.gotBaud);
    EXPECT_EQ(line.DataBits, c.gotData);
    EXPECT_EQ(line.StopBits, c.gotStop);
    EXPECT_EQ(line.Parity, c.gotParity);
    // With bit 0x80 set, the data port addresses the divisor, so received bytes could no longer be
    // read.
    EXPECT_EQ(pc.com(1).lcr() & 0x80, 0) << "divisor latch left open";
  }
}

// The divisors stand for 38400, 23040, a division by zero and about 3 baud, all outside 50 through
// 19200.
TEST_F(ComTest, GetLineReportsZeroOutsideTheDriversSpeeds) {
  Open(1);
  ComSetLine(pc, com, 2400, 8, 1, 'N');
  for (const unsigned divisor : {3u, 5u, 0u, 32768u}) {
    SCOPED_TRACE(divisor);
    // Another program left the UART so.
    pc.Out(0x3FB, 0x83);
    // 0x83 has opened the divisor latch, so these two ports take its low and high bytes until 0x03
    // closes it.
    pc.Out(0x3F8, static_cast<std::uint8_t>(divisor & 0xFF));
    pc.Out(0x3F9, static_cast<std::uint8_t>(divisor >> 8));
    pc.Out(0x3FB, 0x03);
    EXPECT_EQ(ComGetLine(pc, com).Baud, 0);
    EXPECT_EQ(pc.com(0).divisor(), divisor);
  }
}

TEST_F(ComTest, MarkAndSpaceForceTheTopBit) {
  Open(1);
  ComSetLine(pc, com, 9600, 7, 1, 'M');
  ComSend(pc, com, 0x41);
  ComSetLine(pc, com, 9600, 7, 1, 'S');
  ComSend(pc, com, 0xC1);
  // The top bit is cleared on arrival, not on reading: this byte comes in under S, is read after
  // the switch to N, and is still 0x41.
  lines[0]->incoming = {0xC1};
  Deliver(*lines[0]);
  ComSetLine(pc, com, 9600, 8, 1, 'N');
  ComSend(pc, com, 0xC1);
  lines[0]->incoming.push_back(0xC2);
  Deliver(*lines[0]);

  EXPECT_EQ(lines[0]->sent, "\xC1\x41\xC1");
  std::uint16_t first = 0, second = 0;
  first = ComReceive(pc, com);
  second = ComReceive(pc, com);
  EXPECT_EQ(first, 0x41);
  EXPECT_EQ(second, 0xC2);
}

TEST_F(ComTest, RingWrapsAndReadsZeroWhenEmpty) {
  Open(1);
  std::uint16_t byte = 7;
  byte = ComReceive(pc, com);
  EXPECT_EQ(byte, 0);

  // Walk the indices close to the end, then across it.
  for (int round = 0; round < 3; ++round) {
    Feed(*lines[0], 200, static_cast<std::uint8_t>(round + 1));
    for (int i = 0; i < 200; ++i) {
      byte = ComReceive(pc, com);
      ASSERT_EQ(byte, round + 1);
    }
  }
  // The ring has 501 slots, so 600 bytes bring both indices round to 99. Equal indices mean empty.
  EXPECT_EQ(com.RxRead, 600 - 501);
  EXPECT_EQ(com.RxWrite, com.RxRead);
  byte = ComReceive(pc, com);
  EXPECT_EQ(byte, 0);
}

// A 501-slot ring holds 500 bytes, so 490 unread leave 10 free. After 495 arrivals, 484 reads
// leave 11 unread and one more leaves 10, which allows the XON; the tick sends it, not ComReceive.
TEST_F(ComTest, XoffNearlyFullThenOneXonOnTheTickAfterDraining) {
  Open(1);
  FakeLine& line = *lines[0];
  Feed(line, 489);
  EXPECT_EQ(Count(line, 0x13), 0u);
  Feed(line, 1);
  EXPECT_EQ(Count(line, 0x13), 1u) << "the 490th byte leaves 10 free";
  Feed(line, 5);
  EXPECT_EQ(Count(line, 0x13), 6u) << "every further byte repeats XOFF";

  for (int i = 0; i < 484; ++i) ComReceive(pc, com);
  NextTick();
  EXPECT_EQ(Count(line, 0x11), 0u) << "11 unread is still too full";
  ComReceive(pc, com);
  EXPECT_EQ(Count(line, 0x11), 0u) << "XON waits for the tick";
  NextTick();
  EXPECT_EQ(Count(line, 0x11), 1u);
  NextTick();
  NextTick();
  EXPECT_EQ(Count(line, 0x11), 1u) << "XON goes out once";
  EXPECT_EQ(Count(line, 0x13), 6u);
}

// A peer that never pauses cannot hold the program in the receive interrupt:
// the bytes come in at the line speed and the waiting main flow goes on.
TEST_F(ComTest, AFloodComesInAtTheLineSpeed) {
  Open(1);
  ComSetLine(pc, com, 19200, 8, 1, 'N');
  lines[0]->incoming.assign(1'000'000, 'a');
  // At 521 microseconds a byte, the 192nd arrives after 191 * 521 = 99,511 and the next is due at
  // 100,032, just past the delay.
  pc.Delay(100);
  // One byte every 521 microseconds, the first at once.
  EXPECT_EQ(com.RxWrite, 192);
  EXPECT_EQ(Count(*lines[0], 0x13), 0u);
}

// Both control bytes also go into the ring as ordinary data, so the reader still receives them.
TEST_F(ComTest, ReceivedXoffAndXonOnlySetTheFlag) {
  Open(1);
  Feed(*lines[0], 1, 0x13);
  EXPECT_EQ(com.RxFlag, 1);
  ComSend(pc, com, 'x');
  EXPECT_EQ(lines[0]->sent, "x") << "sending is not paused";
  Feed(*lines[0], 1, 0x11);
  EXPECT_EQ(com.RxFlag, 0);

  std::uint16_t first = 0, second = 0;
  first = ComReceive(pc, com);
  second = ComReceive(pc, com);
  EXPECT_EQ(first, 0x13);
  EXPECT_EQ(second, 0x11);
}

TEST_F(ComTest, OpenAndCloseTwice) {
  const Vector original = pc.GetVector(0x0C);
  const Vector originalTick = pc.GetVector(0x1C);
  Open(1);
  const Vector installed = pc.GetVector(0x0C);
  // XOFF bytes move the write index and set the flag, so the second open has something to reset.
  Feed(*lines[0], 3, 0x13);
  ASSERT_EQ(com.RxWrite, 3);
  ASSERT_EQ(com.RxFlag, 1);

  ComOpen(pc, com, 2, 10, 10);
  EXPECT_EQ(com.RxRead, 0);
  EXPECT_EQ(com.RxWrite, 0);
  EXPECT_EQ(com.RxFlag, 0);
  EXPECT_EQ(pc.GetVector(0x0C), installed) << "still installed on COM1";
  EXPECT_EQ(pc.com(1).ier(), 0) << "COM2 untouched";
  Feed(*lines[0], 1, 0x55);
  EXPECT_EQ(com.RxBuffer[0], 0x55) << "bytes go to the emptied ring";

  ComClose(pc, com);
  ComClose(pc, com);
  // If the second open had saved the vectors again, closing would put back the driver's own
  // handler instead of the original.
  EXPECT_EQ(pc.GetVector(0x0C), original);
  EXPECT_EQ(pc.GetVector(0x1C), originalTick);
}

class SlowLine final : public Line {
 public:
  void Poll() override {}
  // Refuses the first busyAsks calls and accepts from then on; with 3, the fourth call is the
  // first to succeed.
  bool CanSend() override { return ++asks > busyAsks; }
  void Send(std::uint8_t byte) override { sent.push_back(byte); }
  std::optional<std::uint8_t> Receive() override { return std::nullopt; }
  bool Carrier() override { return true; }
  int busyAsks = 3;
  int asks = 0;
  std::vector<std::uint8_t> sent;
};

TEST_F(ComTest, TransmitWaitsForTheHoldingRegister) {
  auto slow = std::make_unique<SlowLine>();
  SlowLine& line = *slow;
  // This replaces the fixture's fake line on the first port, so lines[0] must not be used from
  // here on.
  pc.com(0).Attach(std::move(slow));
  Open(1);
  // Starts the count afresh, so that only the calls made during ComSend are measured.
  line.asks = 0;
  ComSend(pc, com, 0x5A);
  EXPECT_EQ(line.sent, std::vector<std::uint8_t>{0x5A});
  EXPECT_GT(line.asks, 3);
}

// A peer that never reads holds the transmitter for good; a program asked to
// end (window closed, a signal) drops the byte instead of waiting forever.
TEST_F(ComTest, AQuitRequestEndsTheWaitForAHeldTransmitter) {
  auto stuck = std::make_unique<SlowLine>();
  SlowLine& line = *stuck;
  // No int exceeds this limit, so CanSend keeps answering false.
  line.busyAsks = std::numeric_limits<int>::max();
  pc.com(0).Attach(std::move(stuck));
  Open(1);
  // The request has to come before ComSend, which would otherwise never return.
  pc.RequestQuit();
  ComSend(pc, com, 0x5A);
  EXPECT_TRUE(line.sent.empty());
}

}  // namespace
}  // namespace kestrane
