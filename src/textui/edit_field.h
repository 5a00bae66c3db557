#pragma once
// The shell's one-line field editor. It edits a string in place inside a
// field of fixed width and doubles as a dialog row: leaving with Up or Down
// asks the caller to move a row.
#include <cstddef>
#include <cstdint>

#include "textui/short_string.h"

namespace kestrane {

class Pc;
struct TextConsole;

constexpr std::size_t kFieldLength = 24;
using FieldText = ShortString<kFieldLength>;

// Scan codes that delete from the cursor to the end of the field: Alt+keypad
// Enter (166) and Ctrl+End (186) on an enhanced keyboard.
constexpr std::uint8_t kDeleteToEndAlt = 166;
constexpr std::uint8_t kDeleteToEndCtrl = 186;

// How the field was left, for the dialog that the field is a row of.
struct FieldExit {
  std::int16_t rowChange = 0;  // -1 when left with Up, +1 with Down, 0 otherwise
  bool escaped = false;        // left with ESC, which leaves the dialog too
};

// Edits `text` in the field at (x, y), `width` columns, drawn in the text
// colours the caller has set. Every change is in `text` at once, so ESC keeps
// the edits. Leaves the colours at yellow on blue and the cursor hidden.
FieldExit EditField(Pc& pc, TextConsole& s, FieldText& text, int x, int y, int width);

}  // namespace kestrane
