/*
 * Maps 1-based columns and rows to byte offsets in video memory and builds the text output on
 * that. Single cells go through PutCell, which does the clipping, so its callers pass positions
 * unchecked. Scrolling and whole-screen copies move raw bytes instead and rely on the caller's
 * window or buffer fitting the screen. The cursor-style functions read the cursor, work on a local
 * row and column, and set the cursor once at the end.
 */
#include "textui/text.h"

#include <span>

#include "platform/pc.h"

namespace kestrane {
namespace {

bool OnScreen(int column, int row) {
  return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

std::size_t CellOffset(int column, int row) {
  // Two bytes a cell: (1, 2) is at 160 and (80, 25) at 3998, the last cell of the 4000 bytes.
  return static_cast<std::size_t>(2 * (kScreenColumns * (row - 1) + (column - 1)));
}

void PutCell(Pc& pc, int column, int row, char ch, std::uint8_t attr) {
  if (!OnScreen(column, row)) return;
  const std::uint8_t cell[2] = {static_cast<std::uint8_t>(ch), attr};
  pc.Write(CellOffset(column, row), cell);
}

// Moves the window's rows up one and blanks its bottom row in `attr`.
void ScrollUp(Pc& pc, std::uint8_t attr, const TextWindow& window) {
  const int width = window.right - window.left + 1;
  // Holds one full screen row, so a window may be at most 80 columns wide.
  std::array<std::uint8_t, 2 * kScreenColumns> cells{};
  const std::span<std::uint8_t> row(cells.data(), static_cast<std::size_t>(2 * width));
  // Goes from the top down, so that a row is read before the next step overwrites it.
  for (int y = window.top; y < window.bottom; ++y) {
    pc.Read(CellOffset(window.left, y + 1), row);
    pc.Write(CellOffset(window.left, y), row);
  }
  WriteCells(pc, window.left, window.bottom, ' ', width, attr);
}

// The cursor one row down inside the window, scrolling at its bottom.
void NextRow(Pc& pc, int& row, std::uint8_t attr, const TextWindow& window) {
  // The row passes the bottom by one at most, so a single scroll brings it back inside the window.
  if (++row > window.bottom) {
    ScrollUp(pc, attr, window);
    row = window.bottom;
  }
}

constexpr char kBell = 7;
constexpr char kBackspace = 8;
constexpr char kLineFeed = 10;
constexpr char kReturn = 13;

}  // namespace

std::string RightAligned(std::string_view text, std::size_t width) {
  // The sizes are unsigned, so the comparison must come first: a longer text would otherwise wrap
  // to a huge count of blanks. "7" in width 3 gets two blanks.
  std::string out(text.size() < width ? width - text.size() : 0, ' ');
  out += text;
  return out;
}

void WriteText(Pc& pc, int column, int row, std::string_view text, std::uint8_t attr) {
  for (char ch : text) PutCell(pc, column++, row, ch, attr);
}

void WriteCells(Pc& pc, int column, int row, char ch, int count, std::uint8_t attr) {
  for (int i = 0; i < count; ++i) PutCell(pc, column + i, row, ch, attr);
}

void WriteFrameLine(Pc& pc, int column, int row, char left, int inner, char right,
                    std::uint8_t attr) {
  PutCell(pc, column, row, left, attr);
  WriteCells(pc, column + 1, row, Frame::kHorizontal, inner, attr);
  // The right corner follows the inner cells, so the whole line takes inner + 2 columns.
  PutCell(pc, column + 1 + inner, row, right, attr);
}

std::uint8_t CellChar(const Pc& pc, int column, int row) {
  return OnScreen(column, row) ? pc.Peek(CellOffset(column, row)) : 0;
}

std::uint8_t CellAttr(const Pc& pc, int column, int row) {
  // The attribute is the second byte of the cell, after its character.
  return OnScreen(column, row) ? pc.Peek(CellOffset(column, row) + 1) : 0;
}

void SaveScreen(const Pc& pc, TextScreen& screen) { pc.Read(0, screen); }

void RestoreScreen(Pc& pc, const TextScreen& screen) { pc.Write(0, screen); }

void HideCursor(Pc& pc) { pc.SetCursorShape(6 | 0x20, 7); }

void SetCursorTop(Pc& pc, std::uint8_t n) { pc.SetCursorShape(n, 7); }

void GotoXY(Pc& pc, int column, int row) {
  // The shell counts from 1 but the machine's cursor from 0.
  if (OnScreen(column, row)) pc.SetCursorPosition(column - 1, row - 1);
}

int WhereX(const Pc& pc) { return pc.CursorColumn() + 1; }

int WhereY(const Pc& pc) { return pc.CursorRow() + 1; }

void WriteAtCursor(Pc& pc, std::string_view text, std::uint8_t attr, const TextWindow& window) {
  int column = WhereX(pc);
  int row = WhereY(pc);
  for (char ch : text) {
    switch (ch) {
      case kBell:
        break;
      case kBackspace:
        if (column > window.left) --column;
        break;
      case kLineFeed:
        NextRow(pc, row, attr, window);
        // The column stays as it is; a new line from the left edge needs a carriage return as
        // well.
        break;
      case kReturn:
        column = window.left;
        break;
      default:
        PutCell(pc, column, row, ch, attr);
        // Wraps as soon as the right edge is filled, not at the next character, so writing the
        // window's bottom right cell scrolls at once.
        if (++column > window.right) {
          column = window.left;
          NextRow(pc, row, attr, window);
        }
        break;
    }
  }
  GotoXY(pc, column, row);
}

void EndLine(Pc& pc, std::uint8_t attr, const TextWindow& window) {
  int row = WhereY(pc);
  NextRow(pc, row, attr, window);
  GotoXY(pc, window.left, row);
}

void ClearWindow(Pc& pc, std::uint8_t attr, const TextWindow& window) {
  for (int y = window.top; y <= window.bottom; ++y) {
    WriteCells(pc, window.left, y, ' ', window.right - window.left + 1, attr);
  }
  GotoXY(pc, window.left, window.top);
}

void DiskError(Pc& pc) {
  constexpr std::uint8_t kFrameAttr = Attr(Colour::kYellow, Colour::kRed);
  // The blink bit is added to the text colour, and Attr lets it through with its 0x8F mask.
  constexpr std::uint8_t kWordsAttr = Attr(Colour::kYellow + Colour::kBlink, Colour::kRed);
  constexpr std::string_view kWords = "        Disk Error          ";
  WriteFrameLine(pc, 25, 12, Frame::kTopLeft, 28, Frame::kTopRight, kFrameAttr);
  WriteText(pc, 25, 13, "\xBA        Disk Error          \xBA", kFrameAttr);
  WriteFrameLine(pc, 25, 14, Frame::kBottomLeft, 28, Frame::kBottomRight, kFrameAttr);
  // The 28 cells between the borders, columns 26 to 53, are written again to make the words blink
  // while the frame stays steady.
  WriteText(pc, 26, 13, kWords, kWordsAttr);
  // The box is left on the screen after the wait; putting the old picture back is up to the
  // caller.
  pc.Delay(1500);
}

}  // namespace kestrane
