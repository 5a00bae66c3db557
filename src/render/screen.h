#pragma once
// The battle screen: CGA mode 6 (640x200, one bit a pixel, two interleaved
// 8 KB banks at B800) and the off-screen view buffer that the scene, the laser
// beams and the crosshair are drawn into each frame before it is presented.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/pc.h"
#include "state/drawing.h"

namespace kestrane {

// --- Screen memory layout ---
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 200;
constexpr std::size_t kScreenBytesPerRow = 80;
constexpr std::size_t kScreenBankSize = 0x2000;

// Byte offset of screen row y (even rows in the first bank, odd in the second).
constexpr std::size_t ScreenRowOffset(int y) {
  return kScreenBankSize * static_cast<std::size_t>(y & 1) +
         kScreenBytesPerRow * static_cast<std::size_t>(y >> 1);
}
// The screen byte holding pixel (x, y).
constexpr std::size_t ScreenByte(int x, int y) {
  return ScreenRowOffset(y) + static_cast<std::size_t>(x / 8);
}

// --- The view buffer (state/drawing.h) ---
// Where the buffer lands on the screen (`ViewWindow`: x 64..575, y 20..147).
constexpr int kViewWindowX = 64;
constexpr int kViewWindowY = 20;

// Indexed by x mod 8: the single pixel, pixels x..7, pixels 0..x.
inline constexpr std::array<std::uint8_t, 8> kPixelMask = {0x80, 0x40, 0x20, 0x10,
                                                           0x08, 0x04, 0x02, 0x01};
inline constexpr std::array<std::uint8_t, 8> kStartMask = {0xFF, 0x7F, 0x3F, 0x1F,
                                                           0x0F, 0x07, 0x03, 0x01};
inline constexpr std::array<std::uint8_t, 8> kEndMask = {0x80, 0xC0, 0xE0, 0xF0,
                                                         0xF8, 0xFC, 0xFE, 0xFF};

// --- Mode switches (called by the shell around a battle) ---
// BIOS mode 6; the BIOS clears the screen.
void SetGraphicsMode(Pc& pc);
// BIOS mode 3, 80x25 colour text.
void SetTextMode(Pc& pc);

// Waits for vertical retrace, copies ViewBuffer into the view window and
// clears ViewBuffer.
void PresentView(Pc& pc, DrawingRecord& d);

// --- Drawing into ViewBuffer ---
// ORs one pixel in, without the pattern. The caller keeps x in 0..511 and y in
// 0..127.
void PlotPixel(DrawingRecord& d, int x, int y);
// ORs a line in with FillPattern when both endpoints lie inside the buffer;
// otherwise draws nothing (lines are never clipped). Shallow and steep lines
// leave out their end point.
void DrawLine(DrawingRecord& d, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// Replaces pixels xa..xb (0 <= xa <= xb <= 511) of `row` with FillPattern.
void FillSpan(DrawingRecord& d, int row, int xa, int xb);
// Fills the triangle with FillPattern, scan-converted with 16.16 edge stepping
// and clipped to the buffer.
void FillTriangle(DrawingRecord& d, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                  std::int16_t y2, std::int16_t x3, std::int16_t y3);

// --- Panel lines, straight into screen memory ---
// The panel's colour is 0x00 or 0xFF.
// Screen pixels x1..x2 (x1 <= x2) of row y take the colour.
void PanelHLine(Pc& pc, int y, int x1, int x2, std::uint8_t colour);
// Screen pixels of column x in rows y1..y2-1 take the colour.
void PanelVLine(Pc& pc, int x, int y1, int y2, std::uint8_t colour);
// A bevelled frame of t columns at the sides and t/2 rows above and below the
// inner rectangle (x1, y1)-(x2, y2): colour c1 left and bottom, c2 right and
// top.
void BevelBox(Pc& pc, int x1, int y1, int x2, int y2, int t, std::uint8_t c1, std::uint8_t c2);

}  // namespace kestrane
