#pragma once
// The engine's own 8x8 font, the two glyph routines that the message line, the
// cockpit panel and the shell's battle-screen labels draw with, and the table
// of fixed texts that the shell writes on the battle screen.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrane {

class Pc;

// Glyph c, row r at byte 8c + r; row 0 is the top, bit 7 the leftmost pixel.
constexpr std::size_t kGlyphCount = 128;
constexpr std::size_t kGlyphRows = 8;
extern const std::array<std::uint8_t, kGlyphCount * kGlyphRows> kEngineFont;

// Special glyphs of the panel.
constexpr std::uint8_t kGlyphBlock = 0;
constexpr std::uint8_t kGlyphMissile = 1;
// The pound sign, the one code above 127 a pilot can type; it has its own
// glyph outside the 128 of the font.
constexpr std::uint8_t kPoundSign = 156;

// The eight rows of the glyph drawn for `code`. Codes above 127 other than the
// pound sign have no shape and show as a space.
std::span<const std::uint8_t, kGlyphRows> GlyphRows(std::uint8_t code);

// Screen position of the byte holding pixel (x, y): even y, x a multiple of 8.
constexpr std::size_t TextPosition(int x, int y) {
  return static_cast<std::size_t>(y / 2) * 80 + static_cast<std::size_t>(x / 8);
}

// Glyph `code` into the eight pixel rows from the even row of screen byte
// `position` down: DrawGlyph replaces the bytes, OrGlyph ORs onto them.
void DrawGlyph(Pc& pc, std::uint8_t code, std::size_t position);
void OrGlyph(Pc& pc, std::uint8_t code, std::size_t position);

// The fixed texts, zero-terminated.
enum EngineTextNumber : std::uint8_t {
  kTextAllSystemsGo = 0,
  kTextOk = 1,
  kTextCarriageReturn = 2,
  kTextSpeedLabel = 3,
  kTextShieldsLabel = 4,
  kTextLasersLabel = 5,
  kTextViewLabel = 6,
  kTextMissilesLabel = 7,
  kTextTitle = 8,
  kTextWaiting = 9,
  kTextConnected = 10,
};
constexpr std::size_t kEngineTextCount = 11;
extern const std::array<const char*, kEngineTextCount> kEngineText;

// Writes text `number` with OrGlyph, one byte (8 pixels) a character, from
// `position` on. A number outside the table draws nothing.
void DrawEngineText(Pc& pc, std::size_t position, std::uint8_t number);

}  // namespace kestrane
