/*
 * Runs a keystroke loop over one string: a code is read, the string or the cursor place changes,
 * and the field is redrawn from the string. The cursor position doubles as the exit test, so a key
 * leaves the field by moving the cursor outside it; ESC is tested separately.
 */
#include "textui/edit_field.h"

#include <algorithm>

#include "platform/pc.h"
#include "textui/console.h"
#include "textui/text.h"

namespace kestrane {
namespace {

// The editor's neutral code: a typed Ctrl-A (code 1) is ignored.
constexpr std::uint8_t kNeutral = 1;

void DrawField(Pc& pc, const FieldText& text, int x, int y, int width, char fill,
               std::uint8_t attr) {
  const int length = static_cast<int>(text.size());
  WriteText(pc, x, y, text.view(), attr);
  // The fill covers the rest of the field, so characters left over from a longer text disappear
  // after a deletion.
  WriteCells(pc, x + length, y, fill, std::max(0, width - length), attr);
}

void Remove(FieldText& text, std::size_t index) {
  if (index >= text.size()) return;
  // Closes the gap by moving the tail one place left. The byte after the new end keeps its old
  // value, since the length alone marks the end.
  std::copy(text.chars.begin() + static_cast<std::ptrdiff_t>(index) + 1,
            text.chars.begin() + static_cast<std::ptrdiff_t>(text.size()),
            text.chars.begin() + static_cast<std::ptrdiff_t>(index));
  --text.length;
}

// Puts `ch` at `index` (at most the length): inserted, or over the character
// there. A string that would grow past its capacity loses its last character.
void Put(FieldText& text, std::size_t index, char ch, bool insert) {
  if (index >= kFieldLength) return;  // only in a field wider than the string
  const std::size_t length = text.size();
  if (insert) {
    // Leaves room for the new character: at length 24 kept is 23, so the copy stops before the
    // last character, which is overwritten, and the length stays 24.
    const std::size_t kept = std::min(length, kFieldLength - 1);
    // Copied from the back because source and target overlap by all but one place.
    std::copy_backward(text.chars.begin() + static_cast<std::ptrdiff_t>(index),
                       text.chars.begin() + static_cast<std::ptrdiff_t>(std::max(index, kept)),
                       text.chars.begin() + static_cast<std::ptrdiff_t>(std::max(index, kept)) + 1);
    text.chars[index] = ch;
    text.length = static_cast<std::uint8_t>(kept + 1);
  } else {
    text.chars[index] = ch;
    // Overwriting at the end appends, so the length grows here too.
    if (index == length) text.length = static_cast<std::uint8_t>(length + 1);
  }
}

}  // namespace

FieldExit EditField(Pc& pc, TextConsole& s, FieldText& text, int x, int y, int width) {
  DrawField(pc, text, x, y, width, '_', s.TextAttr);
  GotoXY(pc, x, y);
  SetCursorTop(pc, 6);
  int curX = x;
  int curY = y;
  bool done = false;
  bool insertMode = false;
  std::uint8_t code = 0;
  do {
    code = ReadCode(pc, s);
    // The cursor's place in the string, 0-based; it is never past the end.
    const auto place = static_cast<std::size_t>(curX - x);
    // The scan code is not stored in code, which stays 0, so an extended key cannot be mistaken
    // for ESC in the loop's test.
    if (code == 0) {
      switch (ReadCode(pc, s)) {
        case Code::kUp:
          --curY;
          break;
        case Code::kDown:
          ++curY;
          break;
        case Code::kLeft:
          // From the first column this puts curX below x and leaves the field with a row change of
          // 0.
          --curX;
          break;
        case Code::kRight:
          if (place < text.size()) ++curX;
          break;
        case Code::kDelete:
          Remove(text, place);
          break;
        case kDeleteToEndAlt:
        case kDeleteToEndCtrl:
          if (place < text.size()) text.length = static_cast<std::uint8_t>(place);
          break;
        case Code::kInsert:
          insertMode = !insertMode;
          SetCursorTop(pc, insertMode ? 3 : 6);
          break;
        default:
          break;
      }
    } else if (code == Code::kBackspace) {
      if (curX > x) {
        Remove(text, place - 1);
        --curX;
      }
    } else if (code == Code::kEnter) {
      // Puts the cursor just past the field, so Enter leaves through the same test as typing in
      // the last column.
      curX = x + width;
    } else if (code != kNeutral && code != Code::kEsc) {
      Put(text, std::min(place, text.size()), static_cast<char>(code), insertMode);
      ++curX;
    }
    done = curX < x || curX >= x + width || curY != y;
    DrawField(pc, text, x, y, width, '_', s.TextAttr);
    if (done || code == Code::kEsc) {
      // The closing redraw replaces the underscores with blanks and takes the field out of its
      // editing colours.
      s.TextAttr = Attr(Colour::kYellow, Colour::kBlue);
      DrawField(pc, text, x, y, width, ' ', s.TextAttr);
    } else {
      GotoXY(pc, curX, curY);
    }
  } while (!done && code != Code::kEsc);
  HideCursor(pc);
  return {static_cast<std::int16_t>(curY - y), code == Code::kEsc};
}

}  // namespace kestrane
