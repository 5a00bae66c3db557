#pragma once
// The shell's access to the 80x25 colour text screen: cells written straight
// into video memory at (column, row) counted from 1, the cursor, and the
// 4000-byte copy of the whole screen that every sub-screen keeps.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrane {

class Pc;

// The CGA text palette. Backgrounds use 0..7; Blink added to a text colour
// makes it blink.
namespace Colour {
constexpr std::uint8_t kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5,
                       kBrown = 6, kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9, kLightGreen = 10,
                       kLightCyan = 11, kLightRed = 12, kLightMagenta = 13, kYellow = 14,
                       kWhite = 15, kBlink = 128;
}  // namespace Colour

// The attribute byte of a text colour (with its blink bit) on a background.
constexpr std::uint8_t Attr(std::uint8_t text, std::uint8_t background) {
  return static_cast<std::uint8_t>((text & 0x8F) | ((background & 0x07) << 4));
}

// A blank of a box's shadow: black background, the text colour kept yellow.
constexpr std::uint8_t kShadowAttr = Attr(Colour::kYellow, Colour::kBlack);

// CP437 codes of the frame characters.
namespace Frame {
constexpr char kTopLeft = '\xC9';      // ╔
constexpr char kTopRight = '\xBB';     // ╗
constexpr char kBottomLeft = '\xC8';   // ╚
constexpr char kBottomRight = '\xBC';  // ╝
constexpr char kHorizontal = '\xCD';   // ═
constexpr char kVertical = '\xBA';     // ║
}  // namespace Frame

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr std::size_t kScreenBytes = 2 * kScreenColumns * kScreenRows;  // 4000
// Character and attribute of every cell, row by row.
using TextScreen = std::array<std::uint8_t, kScreenBytes>;

// `text` right-aligned in at least `width` columns: blanks in front of a
// shorter text, a longer one whole.
std::string RightAligned(std::string_view text, std::size_t width);

// Writes `text` into the cells from (column, row) on, one cell per byte, in
// `attr`. Cells off the screen are skipped; nothing wraps.
void WriteText(Pc& pc, int column, int row, std::string_view text, std::uint8_t attr);
// Writes `count` cells of `ch` from (column, row) on, in `attr`.
void WriteCells(Pc& pc, int column, int row, char ch, int count, std::uint8_t attr);
// A frame row: `left`, then `inner` cells of ═, then `right`.
void WriteFrameLine(Pc& pc, int column, int row, char left, int inner, char right,
                    std::uint8_t attr);
// The character and the attribute of one cell (0 off the screen).
std::uint8_t CellChar(const Pc& pc, int column, int row);
std::uint8_t CellAttr(const Pc& pc, int column, int row);

void SaveScreen(const Pc& pc, TextScreen& screen);
void RestoreScreen(Pc& pc, const TextScreen& screen);

// Cursor shape: scan lines 6..7 with the hide bit; or lines n..7 shown.
void HideCursor(Pc& pc);
void SetCursorTop(Pc& pc, std::uint8_t n);

// Cursor position, counted from 1. A position off the screen is ignored and
// the cursor stays where it is.
void GotoXY(Pc& pc, int column, int row);
int WhereX(const Pc& pc);
int WhereY(const Pc& pc);

// A rectangle of the screen that teletype-style output keeps to: columns
// left..right and rows top..bottom, counted from 1.
struct TextWindow {
  int left = 1, top = 1, right = kScreenColumns, bottom = kScreenRows;
};
constexpr TextWindow kFullScreen{};

// Teletype-style output at the cursor, inside `window`: each byte goes into
// the cell under the cursor in `attr` and the cursor moves on, wrapping to
// the window's next row after its right edge and scrolling the window up one
// row below its bottom (the new bottom row blank in `attr`). Carriage return
// (to the left edge), line feed (down a row), backspace (left, not past the
// edge) and bell (nothing to see) act as controls.
void WriteAtCursor(Pc& pc, std::string_view text, std::uint8_t attr,
                   const TextWindow& window = kFullScreen);
// Ends the line: the cursor to the left edge of the next row, scrolling as
// above.
void EndLine(Pc& pc, std::uint8_t attr, const TextWindow& window = kFullScreen);
// Blanks the window in `attr`; the cursor to its top left.
void ClearWindow(Pc& pc, std::uint8_t attr, const TextWindow& window);

// The error box for a failed file write, shown for 1.5 seconds.
void DiskError(Pc& pc);

}  // namespace kestrane
