// The engine font, the glyph routines, the fixed texts and the message line.
#include "render/message.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "platform/pc.h"
#include "render/engine_text.h"
#include "render/screen.h"

namespace kestrane {
namespace {

constexpr int kNoon = 12 * 3600;

// The eight screen bytes under a glyph at `position`, top row first.
std::array<std::uint8_t, 8> GlyphAt(const Pc& pc, std::size_t position) {
  // Mode 6 keeps even pixel rows in the bank at 0 and odd ones in the bank at 0x2000, 80 bytes a
  // row, so row 5 of a glyph is at position + 0x2000 + 160. This works only for a position on an
  // even pixel row.
  std::array<std::uint8_t, 8> rows{};
  for (std::size_t r = 0; r < 8; ++r) {
    rows[r] = pc.Peek(position + (r & 1) * 0x2000 + (r >> 1) * 80);
  }
  return rows;
}

// Copies the font's rows into the array type that GlyphAt returns, so that font and screen can be
// compared directly.
std::array<std::uint8_t, 8> Glyph(std::uint8_t code) {
  std::array<std::uint8_t, 8> rows{};
  const auto g = GlyphRows(code);
  std::copy(g.begin(), g.end(), rows.begin());
  return rows;
}

TEST(EngineFont, SpecialGlyphsHaveTheirFixedShapes) {
  struct Case {
    std::uint8_t code;
    std::array<std::uint8_t, 8> rows;
  };
  const Case cases[] = {
      {0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {1, {0x00, 0x00, 0x80, 0xC8, 0xFE, 0xC8, 0x80, 0x00}},
      {2, {0x7C, 0x40, 0x7C, 0x04, 0x7C, 0x00, 0x00, 0x00}},
      {3, {0x7C, 0x44, 0x7C, 0x40, 0x40, 0x00, 0x00, 0x00}},
      {4, {0x7E, 0x40, 0x7C, 0x40, 0x7E, 0x00, 0x00, 0x00}},
      {5, {0x78, 0x44, 0x44, 0x44, 0x78, 0x00, 0x00, 0x00}},
      {6, {0x44, 0x44, 0x7C, 0x44, 0x44, 0x00, 0x00, 0x00}},
      {7, {0x18, 0x18, 0x18, 0x18, 0x18, 0x00, 0x00, 0x00}},
      {8, {0xFF, 0xFF, 0xE7, 0xC3, 0xC3, 0xE7, 0xFF, 0xFF}},
      {9, {0x40, 0x40, 0x40, 0x40, 0x7C, 0x00, 0x00, 0x00}},
      {10, {0xFF, 0xC3, 0x99, 0xBD, 0xBD, 0x99, 0xC3, 0xFF}},
      {11, {0x38, 0x44, 0x7C, 0x44, 0x44, 0x00, 0x00, 0x00}},
      {12, {0x7C, 0x44, 0x7C, 0x50, 0x44, 0x00, 0x00, 0x00}},
      {27, {0x00, 0x20, 0x60, 0xFF, 0xFF, 0x60, 0x20, 0x00}},
      {'A', {0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00}},
      {'0', {0x7C, 0xC6, 0xCE, 0xD6, 0xE6, 0xC6, 0x7C, 0x00}},
      {'a', {0x00, 0x00, 0x7C, 0x06, 0x7E, 0xC6, 0x7E, 0x00}},
      {' ', {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Glyph(c.code), c.rows) << "glyph " << int(c.code);
    // Glyph c starts at byte 8 * c of the table, and GlyphRows has to agree with it.
    for (std::size_t r = 0; r < 8; ++r) EXPECT_EQ(kEngineFont[8 * c.code + r], c.rows[r]);
  }
}

TEST(EngineFont, PrintableGlyphsAreSevenPixelsWideAndDistinct) {
  for (int c = 33; c <= 126; ++c) {
    const auto g = Glyph(static_cast<std::uint8_t>(c));
    // ORing the eight rows gives the columns the glyph uses. Bit 0 is the rightmost pixel, which
    // stays dark so that neighbouring characters don't touch.
    std::uint8_t all = 0;
    for (std::uint8_t row : g) all |= row;
    EXPECT_NE(all, 0) << "glyph " << c << " is blank";
    EXPECT_EQ(all & 0x01, 0) << "glyph " << c << " touches the gap column";
    // Comparing with lower codes only checks each pair once. RowText relies on these glyphs being
    // different, as it takes the first match.
    for (int d = 33; d < c; ++d) {
      EXPECT_NE(g, Glyph(static_cast<std::uint8_t>(d))) << c << " looks like " << d;
    }
  }
}

TEST(EngineFont, PoundSignHasAGlyphAndOtherHighCodesAreBlank) {
  const auto pound = Glyph(kPoundSign);
  EXPECT_NE(pound, (std::array<std::uint8_t, 8>{}));
  for (int c = 0; c < 128; ++c) EXPECT_NE(pound, Glyph(static_cast<std::uint8_t>(c)));
  EXPECT_EQ(Glyph(200), (std::array<std::uint8_t, 8>{}));
  EXPECT_EQ(Glyph(128), (std::array<std::uint8_t, 8>{}));
}

// The battle screen as the BIOS leaves it after the mode switch: all dark.
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { pc.SetVideoMode(6); }
  Pc pc{Clock::Kind::Virtual, kNoon};
};

using GlyphTest = ScreenTest;

TEST_F(GlyphTest, RowsGoToEightPixelRowsAcrossTheBanks) {
  // Pixel row 176 is row 88 of the even bank and x 128 is byte column 16: 88 * 80 + 16 = 7056.
  const std::size_t p = TextPosition(128, 176);
  ASSERT_EQ(p, 7056u);
  DrawGlyph(pc, 10, p);
  // Rows 176..183 of column byte 16.
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(pc.Peek(ScreenRowOffset(176 + r) + 16), Glyph(10)[static_cast<std::size_t>(r)]);
  }
  EXPECT_EQ(pc.Peek(ScreenRowOffset(184) + 16), 0);
  EXPECT_EQ(pc.Peek(ScreenRowOffset(175) + 16), 0);
}

TEST_F(GlyphTest, DrawReplacesAndOrCombines) {
  const std::size_t p = TextPosition(200, 100);
  // Stripes in both banks tell the two routines apart: OrGlyph turns the 0xE7 in glyph 8's third
  // row into 0xEF, while the blank top row of 'a' must wipe the stripes to 0.
  pc.Fill(0, 0xAA, 0x4000);
  OrGlyph(pc, 8, p);
  std::array<std::uint8_t, 8> ored{};
  for (std::size_t r = 0; r < 8; ++r) ored[r] = static_cast<std::uint8_t>(0xAA | Glyph(8)[r]);
  EXPECT_EQ(GlyphAt(pc, p), ored);
  DrawGlyph(pc, 'a', p);
  EXPECT_EQ(GlyphAt(pc, p), Glyph('a'));
  EXPECT_EQ(pc.Peek(p + 1), 0xAA);
}

TEST_F(GlyphTest, EngineTextsAtTheLauncherPositions) {
  struct Case {
    std::size_t position;
    std::uint8_t number;
    std::string text;
  };
  const Case cases[] = {
      {181, kTextTitle, std::string(kEngineText[kTextTitle])},
      {6326, kTextSpeedLabel, "\x02\x03\x04\x04\x05"},
      {6566, kTextShieldsLabel, "\x02\x06\x07\x04\x09\x05\x02"},
      {6806, kTextLasersLabel, "\x09\x0B\x02\x04\x0C\x02"},
      {7046, kTextViewLabel, "View"},
      {7446, kTextMissilesLabel, "Missiles"},
  };
  for (const Case& c : cases) {
    // Setting the mode again darkens the screen, so nothing left by the previous case can affect
    // the checks.
    pc.SetVideoMode(6);
    DrawEngineText(pc, c.position, c.number);
    for (std::size_t i = 0; i < c.text.size(); ++i) {
      EXPECT_EQ(GlyphAt(pc, c.position + i), Glyph(static_cast<std::uint8_t>(c.text[i])))
          << "text " << int(c.number) << " character " << i;
    }
    // The terminating zero must not be drawn; glyph 0 would show here as a solid block.
    EXPECT_EQ(GlyphAt(pc, c.position + c.text.size()), (std::array<std::uint8_t, 8>{}));
  }
  EXPECT_EQ(TextPosition(168, 4), 181u);
  EXPECT_EQ(TextPosition(48, 158), 6326u);
}

TEST(EngineTextTable, FixedTextsAndTheTitle) {
  EXPECT_STREQ(kEngineText[kTextAllSystemsGo], "All systems go!");
  EXPECT_STREQ(kEngineText[kTextOk], "OK. \r");
  EXPECT_STREQ(kEngineText[kTextCarriageReturn], "\r");
  EXPECT_STREQ(kEngineText[kTextWaiting], "Waiting for connection. Press ESC to quit.");
  EXPECT_STREQ(kEngineText[kTextConnected], "Connected!  Exchanging parameters...");
  const std::string title = kEngineText[kTextTitle];
  EXPECT_NE(title.find("Kestrane"), std::string::npos);
  EXPECT_NE(title.find("1.12"), std::string::npos);
  // Inside the title box: x 168 up to 479.
  EXPECT_LE(168 + 8 * static_cast<int>(title.size()), 480);
}

TEST_F(GlyphTest, UnknownTextNumberDrawsNothing) {
  DrawEngineText(pc, 181, kEngineTextCount);
  for (std::size_t i = 0; i < 0x4000; ++i) ASSERT_EQ(pc.Peek(i), 0) << i;
}

// --- The message line ---

class MessageLineTest : public ScreenTest {
 protected:
  void SetUp() override {
    // ResetMessages leaves the ring's bytes alone, so the filler stays. 0x55 is 'U', which makes a
    // character taken from outside the queued ones visible on the screen.
    message.MessageRing.fill(0x55);
    ResetMessages(message);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) MessageStep(pc, message);
  }
  // Runs frames until the ring is empty and no scroll is pending.
  void RunOut() {
    // The bound of 2000 frames lets a test fail instead of hanging if the indices never meet.
    // MsgScroll is tested too because the ring can be empty while the window is still moving.
    for (int i = 0; i < 2000 && (message.MsgRead != message.MsgWrite || message.MsgScroll != 0);
         ++i) {
      MessageStep(pc, message);
    }
  }
  std::array<std::uint8_t, 8> Cell(std::uint16_t column, std::uint8_t row) const {
    return GlyphAt(pc, MessagePosition(column, row));
  }
  // The text of a window row, '?' for a cell that is no glyph of the font.
  std::string RowText(std::uint8_t row) const {
    // Reads the text back from the pixels by searching the font for each cell. A blank cell
    // matches code 32, so blanks at the end of the row have to be trimmed.
    std::string s;
    for (std::uint16_t c = 0; c < kMessageColumns; ++c) {
      const auto cell = Cell(c, row);
      char found = '?';
      for (int g = 32; g < 127; ++g) {
        if (cell == Glyph(static_cast<std::uint8_t>(g))) {
          found = static_cast<char>(g);
          break;
        }
      }
      s += found;
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  MessageLineState message{};
};

TEST_F(MessageLineTest, WindowPositions) {
  // x 432 is byte column 54. With 22 columns and 5 rows of 8 pixels, the window covers byte
  // columns 54..75 and pixel rows 156..195.
  EXPECT_EQ(MessagePosition(0, 0), TextPosition(432, 156));
  EXPECT_EQ(MessagePosition(21, 4), TextPosition(432 + 8 * 21, 156 + 32));
}

TEST_F(MessageLineTest, BattleStartShowsOneCharacterAFrame) {
  // This text has no carriage return of its own; the one opening the next text moves on to row 1.
  // The last text ends with one, which is why the cursor finishes at row 3, column 0.
  QueueMessage(message, "All systems go!");
  QueueMessage(message, "\rYou are challenged by\r");
  QueueMessage(message, "the whole Galaxy!\r");
  MessageStep(pc, message);
  EXPECT_EQ(RowText(0), "A");
  MessageStep(pc, message);
  EXPECT_EQ(RowText(0), "Al");
  RunOut();
  EXPECT_EQ(RowText(0), "All systems go!");
  EXPECT_EQ(RowText(1), "You are challenged by");
  EXPECT_EQ(RowText(2), "the whole Galaxy!");
  EXPECT_EQ(RowText(3), "");
  EXPECT_EQ(message.MsgRow, 3);
  EXPECT_EQ(message.MsgColumn, 0);
}

TEST_F(MessageLineTest, FullRowWrapsAndCarriageReturnThenLeavesARowEmpty) {
  const std::string text(22, 'x');
  QueueMessage(message, text.c_str());
  // 21 characters leave the cursor in the last of the 22 columns. The 22nd wraps at once, without
  // waiting for another character.
  Steps(21);
  EXPECT_EQ(message.MsgColumn, 21);
  EXPECT_EQ(message.MsgRow, 0);
  MessageStep(pc, message);
  EXPECT_EQ(message.MsgColumn, 0);
  EXPECT_EQ(message.MsgRow, 1);
  // The cursor already stands at the start of row 1, so the carriage return goes on to row 2.
  QueueMessage(message, "\ry");
  RunOut();
  EXPECT_EQ(RowText(0), text);
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(RowText(2), "y");
}

TEST_F(MessageLineTest, BackspaceErasesButNeverLeavesTheRow) {
  QueueMessage(message, "hello");
  QueueChar(message, kBackspace);
  RunOut();
  EXPECT_EQ(RowText(0), "hell");
  EXPECT_EQ(message.MsgColumn, 4);

  // After the carriage return the cursor is at column 0 of row 1, where the backspace has nothing
  // to erase and must not step back into row 0.
  QueueMessage(message, "\r");
  QueueChar(message, kBackspace);
  RunOut();
  EXPECT_EQ(message.MsgRow, 1);
  EXPECT_EQ(message.MsgColumn, 0);
  EXPECT_EQ(RowText(0), "hell");
}

TEST_F(MessageLineTest, ControlCharactersShowTheirGlyphs) {
  // Codes 27 and 9 are drawn and take one column each instead of acting as escape or tab. The
  // cells are compared directly because RowText knows only codes 32 to 126.
  QueueChar(message, 27);
  QueueChar(message, 9);
  QueueChar(message, kPoundSign);
  RunOut();
  EXPECT_EQ(Cell(0, 0), Glyph(27));
  EXPECT_EQ(Cell(1, 0), Glyph(9));
  EXPECT_EQ(Cell(2, 0), Glyph(kPoundSign));
}

TEST_F(MessageLineTest, NewLineFromTheBottomRowScrollsOverEightFrames) {
  QueueMessage(message, "r0\rr1\rr2\rr3\rr4");
  RunOut();
  ASSERT_EQ(message.MsgRow, 4);
  ASSERT_EQ(RowText(4), "r4");
  QueueMessage(message, "\rnext");

  MessageStep(pc, message);  // the new line: first scroll step in the same frame
  // A carriage return on the bottom row starts eight scroll steps, and one is done within this
  // call, so 7 remain. MsgRow stays at 4 because the text moves instead of the cursor.
  EXPECT_EQ(message.MsgScroll, 7);
  EXPECT_EQ(message.MsgRow, 4);
  EXPECT_EQ(message.MsgColumn, 0);
  // The window moved up one pixel row and its bottom row is dark.
  const std::size_t bottom = ScreenRowOffset(195) + 54;
  for (std::size_t i = 0; i < kMessageColumns; ++i) EXPECT_EQ(pc.Peek(bottom + i), 0);

  // Queued characters wait while the scroll runs, so the read index must stand still. Eight steps
  // of one pixel row make one text row, which brings r1 to row 0.
  const std::uint16_t readBefore = message.MsgRead;
  Steps(7);  // seven more scroll steps, no character shown
  EXPECT_EQ(message.MsgScroll, 0);
  EXPECT_EQ(message.MsgRead, readBefore);
  EXPECT_EQ(RowText(0), "r1");
  EXPECT_EQ(RowText(3), "r4");
  EXPECT_EQ(RowText(4), "");

  RunOut();
  EXPECT_EQ(RowText(4), "next");
}

TEST_F(MessageLineTest, ScrollKeepsTheBoxAroundTheWindow) {
  pc.Fill(0, 0xAA, 0x4000);
  message.MsgScroll = kScrollSteps;
  for (int i = 0; i < kScrollSteps; ++i) ScrollMessages(pc, message);
  // Rows 155 and 196 and byte columns 53 and 76 lie just outside the window, so their stripes must
  // survive.
  EXPECT_EQ(pc.Peek(ScreenRowOffset(155) + 54), 0xAA);
  EXPECT_EQ(pc.Peek(ScreenRowOffset(196) + 54), 0xAA);
  EXPECT_EQ(pc.Peek(ScreenRowOffset(170) + 53), 0xAA);
  EXPECT_EQ(pc.Peek(ScreenRowOffset(170) + 76), 0xAA);
  EXPECT_EQ(pc.Peek(ScreenRowOffset(170) + 54), 0xAA);  // moved up, still striped
  // These pixel rows are the last text row, which the eight steps empty.
  for (int y = 188; y < 196; ++y) EXPECT_EQ(pc.Peek(ScreenRowOffset(y) + 60), 0) << y;
}

TEST_F(MessageLineTest, RingWrapsAt512) {
  // Starting two slots before the end puts 'a' at 510, 'b' at 511 and 'c' at 0. The reading side
  // must wrap the same way.
  message.MsgWrite = 510;
  message.MsgRead = 510;
  QueueMessage(message, "abc");
  EXPECT_EQ(message.MsgWrite, 1);
  EXPECT_EQ(message.MessageRing[511], 'b');
  EXPECT_EQ(message.MessageRing[0], 'c');
  RunOut();
  EXPECT_EQ(RowText(0), "abc");
  EXPECT_EQ(message.MsgRead, 1);
}

TEST_F(MessageLineTest, FiveHundredTwelveCharactersReadAsEmpty) {
  // 512 characters bring MsgWrite once round to where MsgRead stands, and equal indices mean an
  // empty ring. 511 is the most that can wait at once.
  const std::string text(512, 'z');
  QueueMessage(message, text.c_str());
  EXPECT_EQ(message.MsgWrite, message.MsgRead);
  Steps(10);
  EXPECT_EQ(RowText(0), "");
}

TEST_F(MessageLineTest, ResetLeavesThePixelsAndTheRingBytes) {
  QueueMessage(message, "keep");
  RunOut();
  ResetMessages(message);
  EXPECT_EQ(message.MsgWrite, 0);
  EXPECT_EQ(message.MsgColumn, 0);
  // The old bytes stay until new text overwrites them from slot 0 on.
  EXPECT_EQ(message.MessageRing[0], 'k');
  EXPECT_EQ(RowText(0), "keep");
}

}  // namespace
}  // namespace kestrane
