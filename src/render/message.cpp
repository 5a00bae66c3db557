/*
 * Once a frame MessageStep either continues a scroll or takes one byte from the ring and draws it,
 * erases or starts a new line. On the bottom row a new line keeps the row number and starts a
 * scroll, whose first step runs in the same call. While MsgScroll is not zero the ring is not
 * read, so text waits there until the scroll ends.
 */
#include "render/message.h"

#include "platform/pc.h"
#include "render/engine_text.h"
#include "render/screen.h"

namespace kestrane {

namespace {

constexpr std::size_t WindowRowOffset(int pixelRow) {
  return ScreenRowOffset(kMessageWindowY + pixelRow) +
         static_cast<std::size_t>(kMessageWindowX / 8);
}

void NewLine(Pc& pc, MessageLineState& m) {
  m.MsgColumn = 0;
  if (m.MsgRow < kMessageBottomRow) {
    ++m.MsgRow;
  } else {
    m.MsgScroll = kScrollSteps;
    ScrollMessages(pc, m);
  }
}

}  // namespace

void ResetMessages(MessageLineState& m) {
  m.MsgWrite = 0;
  m.MsgRead = 0;
  m.MsgColumn = 0;
  m.MsgRow = 0;
  m.MsgScroll = 0;
}

std::size_t MessagePosition(std::uint16_t column, std::uint8_t row) {
  return TextPosition(kMessageWindowX, kMessageWindowY + 8 * row) + column;
}

void MessageStep(Pc& pc, MessageLineState& m) {
  if (m.MsgScroll != 0) {
    ScrollMessages(pc, m);
    return;
  }
  if (m.MsgRead == m.MsgWrite) return;
  const std::uint8_t c = m.MessageRing[m.MsgRead];
  m.MsgRead = static_cast<std::uint16_t>((m.MsgRead + 1) % kMessageRingSize);

  if (c == kCarriageReturn) {
    NewLine(pc, m);
    return;
  }
  if (c == kBackspace) {
    // A backspace never goes back to the previous row.
    if (m.MsgColumn == 0) return;
    --m.MsgColumn;
    DrawGlyph(pc, ' ', MessagePosition(m.MsgColumn, m.MsgRow));
    return;
  }
  DrawGlyph(pc, c, MessagePosition(m.MsgColumn, m.MsgRow));
  if (++m.MsgColumn == kMessageColumns) NewLine(pc, m);
}

void ScrollMessages(Pc& pc, MessageLineState& m) {
  --m.MsgScroll;
  std::array<std::uint8_t, kMessageColumns> row{};
  // From the top down, so that each row is read before it is overwritten.
  for (int y = 1; y < kMessageWindowPixelRows; ++y) {
    pc.Read(WindowRowOffset(y), row);
    pc.Write(WindowRowOffset(y - 1), row);
  }
  // True in the first step alone, when the count has gone from 8 to 7. The later seven steps copy
  // this blank row upward, which leaves a whole 8-pixel text row empty.
  if (m.MsgScroll == kScrollSteps - 1) {
    pc.Fill(WindowRowOffset(kMessageWindowPixelRows - 1), 0, kMessageColumns);
  }
}

}  // namespace kestrane
