#pragma once
// The registers that every text screen shares: the scan code still to come
// after an extended key's 0, and the text attribute in effect; the key reading
// and the framed box that work on them.
#include <cstdint>

#include "textui/text.h"

namespace kestrane {

class Pc;

// Key codes as ReadCh returns them: a plain key's character, an extended key's
// scan code.
namespace Code {
constexpr std::uint8_t Backspace = 8;
constexpr std::uint8_t CtrlX = 24;
constexpr std::uint8_t Enter = 13;
constexpr std::uint8_t Esc = 27;
constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66;
constexpr std::uint8_t Up = 72, Left = 75, Right = 77, Down = 80, Insert = 82, Delete = 83;
}  // namespace Code

struct TextConsole {
  // The scan code of an extended key whose first code (0) has been read; the
  // next code read, by whichever screen reads next.
  std::uint8_t PendingScan = 0;
  // Attribute of the cursor-style text output (the one in effect).
  std::uint8_t TextAttr = Attr(Colour::LightGrey, Colour::Black);
};

// Reads one key: a plain key's character, or an extended key's scan code.
std::uint8_t ReadCh(Pc& pc, TextConsole& s);
// Reads one code: a plain key's character; for an extended key a 0, and its
// scan code at the next read.
std::uint8_t ReadCode(Pc& pc, TextConsole& s);
// A code is waiting: a key in the BIOS buffer, or a pending scan code.
bool KeyWaiting(Pc& pc, const TextConsole& s);
// Throws away every waiting key and a pending scan code.
void FlushKeys(Pc& pc, TextConsole& s);
// The shell's framed box in yellow on blue with its black shadow; leaves the
// text colours at yellow on blue.
void DrawBox(Pc& pc, TextConsole& s, int x1, int y1, int x2, int y2);

}  // namespace kestrane
