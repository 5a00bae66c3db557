// The dialling dialog: the number field, the dial command with the dial
// type, abort and redial, the end on the carrier.
#include <gtest/gtest.h>

#include <string>

#include "screens/dial.h"
#include "terminal_fixture.h"

namespace kestrane {
namespace {

class DialTest : public TerminalTest {
 protected:
  // Runs the dialog with `keys`, a snapshot `snapAt` ms after them, then
  // the keys `after`.
  void Dial(const std::string& keys, int snapAt, const std::string& after = "") {
    Keys("wait 100\n" + keys + "wait " + std::to_string(snapAt) + "\n" + Snapshot() + "\n" + after);
    DialNumber(pc, s);
  }
};

TEST_F(DialTest, EscInTheFieldSendsNothing) {
  Keys("wait 100\ntype 12\ntap Esc\n");
  DialNumber(pc, s);
  EXPECT_EQ(Sent(), "");
  EXPECT_TRUE(ScreenRestored());
}

TEST_F(DialTest, PulseDiallingSendsTheLetterABlankAndTheNumber) {
  s.Settings.DialType = 'P';
  At(2000, [](FakeLine& l) { l.carrier = true; });
  // Over the default number: 555, then the rest deleted.
  Dial("type 555\ntap Delete\ntap Delete\ntap Delete\ntap Enter\n", 300);
  EXPECT_EQ(Sent(), "ATDP 555\r");

  EXPECT_EQ(SnapText(20, 10, 2), "\xC9\xCD");
  EXPECT_EQ(SnapText(21, 11, 18), " Number to Dial:  ");
  EXPECT_EQ(SnapText(39, 11, 20), "555" + std::string(17, ' '));
  EXPECT_EQ(SnapText(21, 13, 17), " Dialing 555 ... ");
  EXPECT_EQ(SnapAttr(21, 13), kYellowOnBlue);
  EXPECT_EQ(SnapText(21, 15, 35), "      ESC = quit   SPACE = redial  ");
  EXPECT_EQ(SnapAttr(21, 15), Attr(Colour::kLightCyan, Colour::kBlue));
  // The carrier ends the dialog.
  EXPECT_TRUE(ScreenRestored());
}

TEST_F(DialTest, TheFieldStartsWithTheDefaultNumber) {
  Dial("", 0, "tap Esc\n");
  EXPECT_EQ(SnapText(39, 11, 20), std::string(kDefaultNumber) + std::string(14, '_'));
}

TEST_F(DialTest, SpaceRedialsAfterThreeSecondsAndEscStops) {
  Dial("tap Enter\nwait 500\ntap Space\n", 1000, "wait 3000\ntap Esc\n");
  EXPECT_EQ(Sent(), "ATDT 555010\r\rATDT 555010\r\r");
  EXPECT_GE(Gap("\r\r", "ATDT"), 3'000'000);
  EXPECT_EQ(SnapText(21, 13, 39), " Redialing, wait 3 seconds ...         ");
}

TEST_F(DialTest, ACarrierAlreadyThereEndsTheDialogAtOnce) {
  line_->carrier = true;
  Dial("tap Enter\n", 300);
  EXPECT_EQ(Sent(), "ATDT 555010\r");
  EXPECT_EQ(SnapText(21, 14, 25), " Connected to 555010 !!  ");
}

}  // namespace
}  // namespace kestrane
