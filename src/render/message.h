#pragma once
// The battle's message line: a small teleprinter window in the cockpit's
// bottom-right box. Text is queued into a ring and shown one character a
// frame; a new line at the bottom scrolls the window up one pixel row a frame.
#include <array>
#include <cstddef>
#include <cstdint>

#include "state/battle_state.h"

namespace kestrane {

class Pc;

constexpr std::uint16_t kMessageColumns = 22;
constexpr std::uint8_t kMessageRows = 5;
constexpr std::uint8_t kMessageBottomRow = kMessageRows - 1;
constexpr std::uint8_t kScrollSteps = 8;
// The window: x 432..607, y 156..195 of the battle screen.
constexpr int kMessageWindowX = 432;
constexpr int kMessageWindowY = 156;
constexpr int kMessageWindowPixelRows = 40;

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kBackspace = 8;

// Battle set-up: an empty ring, the cursor at the top left, no scroll. The
// ring's bytes and the window's pixels are left as they are.
void ResetMessages(MessageLineState& m);

// Screen byte of the window's column c, text row r (top pixel row).
std::size_t MessagePosition(std::uint16_t column, std::uint8_t row);

// Once a frame: one scroll step, or one character from the ring.
void MessageStep(Pc& pc, MessageLineState& m);

// One step of the eight-step scroll: the window's pixel rows move up by one;
// the first step clears the bottom pixel row.
void ScrollMessages(Pc& pc, MessageLineState& m);

}  // namespace kestrane
