/*
 * Opens the instructions screen over a known pattern, with key presses scripted in advance, and
 * checks what it draws, what it leaves on the screen and which keys remain for the menu.
 * Everything goes through Open, which returns once a scripted key has closed the screen. The drawn
 * page is therefore judged from a snapshot taken while it was up, and the restored screen from the
 * live one afterwards.
 */
#include "screens/instructions.h"

#include <gtest/gtest.h>

#include "support/shell_fixture.h"

namespace kestrane {
namespace {

class InstructionsTest : public ScreenTest {
 protected:
  // Keys typed before the screen opens, then the screen with `keys`.
  void Open(const std::string& early, const std::string& keys) {
    // The snapshot comes 500 ms after the early keys, while the screen opens after the 300 ms
    // delay below. The early keys are thus already waiting when it opens, and the snapshot catches
    // it open.
    Keys(early + "\nwait 500\n" + Snapshot() + "\n" + keys);
    pc.Delay(300);
    // A pattern makes a missing restore visible; over a blank screen it could go unnoticed.
    FillPattern();
    SaveScreen(pc, before_);
    Instructions(pc, s);
  }
  TextScreen before_{};
};

TEST_F(InstructionsTest, DrawsBothHalves) {
  // Columns and rows count from 1. The title has 24 blanks before it, so its text starts in column
  // 25, where the colour table below and the early-key test look for it.
  Open("", "tap Space");
  EXPECT_EQ(SnapText(1, 1, 80),
            "                        K E S T R A N E  Version 1.12" + std::string(27, ' '));
  EXPECT_EQ(SnapText(1, 4, 80), "  Quick Summary of menu functions" + std::string(10, ' ') +
                                    "Keys used in the actual game" + std::string(9, ' '));
  EXPECT_EQ(SnapText(1, 5, 80),
            "  " + std::string(36, '\xC4') + std::string(5, ' ') + std::string(35, '\xC4') + "  ");
  EXPECT_EQ(SnapText(1, 6, 20), "  Line Settings     ");
  EXPECT_EQ(SnapText(45, 6, 28), "F1   = Front view on screen ");
  EXPECT_EQ(SnapText(45, 12, 23), "\x18    = Dive (nose down)");
  EXPECT_EQ(SnapText(45, 15, 29), "\x1B    = Roll counter-clockwise");
  EXPECT_EQ(SnapText(45, 20, 25), "be sent to your opponent.");
  EXPECT_EQ(SnapText(45, 21, 36), std::string(36, ' '));
  EXPECT_EQ(SnapText(45, 22, 29), "So Enjoy! (I do, at least...)");
  EXPECT_EQ(SnapText(1, 22, 27), "   Codename: Who are you?  ");
  EXPECT_EQ(SnapText(1, 24, 80),
            "   For a complete documentation please see KESTRANE.DOC and KESTTECH.DOC        ");
  EXPECT_EQ(SnapText(1, 25, 80), std::string(80, ' '));

  struct ColourAt {
    int column, row;
    std::uint8_t text;
  };
  const ColourAt colours[] = {
      {25, 1, Colour::kWhite},    {3, 4, Colour::kWhite},         {44, 4, Colour::kWhite},
      {3, 5, Colour::kWhite},     {44, 5, Colour::kWhite},        {3, 6, Colour::kGreen},
      {4, 7, Colour::kYellow},    {3, 14, Colour::kGreen},        {4, 22, Colour::kYellow},
      {4, 24, Colour::kLightRed}, {45, 6, Colour::kLightMagenta}, {45, 20, Colour::kLightMagenta},
      {45, 22, Colour::kRed},     {80, 25, Colour::kWhite},
  };
  for (const ColourAt& c : colours)
    EXPECT_EQ(SnapAttr(c.column, c.row), Attr(c.text, Colour::kBlue)) << c.column << "," << c.row;
}

// Keys waiting from before are thrown away, so "ab" does not close the screen. The "x" closes it
// and is used up; the "y" typed 200 ms later is the first key the menu reads.
TEST_F(InstructionsTest, EarlyKeysDoNotCloseItAndItsKeyIsNotSeenByTheMenu) {
  Open("type ab", "type x\nwait 200\ntype y");
  TextScreen after{};
  SaveScreen(pc, after);
  EXPECT_EQ(after, before_);
  EXPECT_EQ(SnapText(25, 1, 5), "K E S");  // the screen was up after "ab"
  EXPECT_EQ(ReadCh(pc, s), 'y');
}

// An extended key arrives as two codes, a zero and then the scan code. The screen takes only the
// first, so the second is still waiting.
TEST_F(InstructionsTest, ExtendedKeyLeavesItsScanCodeForTheMenu) {
  Open("", "tap F2");
  ASSERT_TRUE(KeyWaiting(pc, s));
  EXPECT_EQ(ReadCh(pc, s), Code::kF2);
}

}  // namespace
}  // namespace kestrane
