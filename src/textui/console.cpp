/*
 * Turns key words into a stream of codes and draws the shell's framed box. An extended key takes
 * two reads, with PendingScan carrying its second half from one call to the next.
 */
#include "textui/console.h"

#include "platform/pc.h"
#include "textui/text.h"

namespace kestrane {

std::uint8_t ReadCode(Pc& pc, TextConsole& s) {
  // The pending half goes out before a new key is fetched, or it would be taken for part of a
  // later key.
  if (s.PendingScan != 0) {
    const std::uint8_t scan = s.PendingScan;
    s.PendingScan = 0;
    return scan;
  }
  const std::uint16_t key = pc.ReadKey();
  const auto code = static_cast<std::uint8_t>(key & 0xFF);
  // A scan code 0 (Alt with a keypad digit) cannot be pending: it reads as 0.
  if (code == 0) s.PendingScan = static_cast<std::uint8_t>(key >> 8);
  return code;
}

std::uint8_t ReadCh(Pc& pc, TextConsole& s) {
  const std::uint8_t code = ReadCode(pc, s);
  return code == 0 ? ReadCode(pc, s) : code;
}

bool KeyWaiting(Pc& pc, const TextConsole& s) { return s.PendingScan != 0 || pc.KeyAvailable(); }

void FlushKeys(Pc& pc, TextConsole& s) {
  s.PendingScan = 0;
  while (pc.KeyAvailable()) pc.ReadKey();
}

void DrawBox(Pc& pc, TextConsole& s, int x1, int y1, int x2, int y2) {
  s.TextAttr = Attr(Colour::kYellow, Colour::kBlue);
  const int width = x2 - x1 + 1;
  for (int y = y1; y <= y2; ++y) WriteCells(pc, x1, y, ' ', width, s.TextAttr);
  WriteFrameLine(pc, x1, y1, Frame::kTopLeft, width - 2, Frame::kTopRight, s.TextAttr);
  for (int y = y1 + 1; y < y2; ++y) {
    WriteCells(pc, x1, y, Frame::kVertical, 1, s.TextAttr);
    WriteCells(pc, x2, y, Frame::kVertical, 1, s.TextAttr);
    WriteCells(pc, x2 + 1, y, ' ', 1, kShadowAttr);
  }
  WriteFrameLine(pc, x1, y2, Frame::kBottomLeft, width - 2, Frame::kBottomRight, s.TextAttr);
  WriteCells(pc, x2 + 1, y2, ' ', 1, kShadowAttr);
  // The shadow lies one cell right and one down: a box from (10, 5) to (20, 8) shades column 21 in
  // rows 6 to 8, then columns 11 to 21 of row 9.
  WriteCells(pc, x1 + 1, y2 + 1, ' ', width, kShadowAttr);
}

}  // namespace kestrane
