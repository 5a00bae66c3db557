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
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kCtrlX = 24;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65,
                       kF8 = 66;
constexpr std::uint8_t kUp = 72, kLeft = 75, kRight = 77, kDown = 80, kInsert = 82, kDelete = 83;
}  // namespace Code

struct TextConsole {
  // The scan code of an extended key whose first code (0) has been read; the
  // next code read, by whichever screen reads next.
  std::uint8_t PendingScan = 0;
  // Attribute of the cursor-style text output (the one in effect).
  std::uint8_t TextAttr = Attr(Colour::kLightGrey, Colour::kBlack);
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
