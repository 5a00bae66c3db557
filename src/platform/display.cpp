/*
 * Turns the adapter's video memory into a 640x200 picture and stretches such a picture to 480
 * rows. RenderDisplay picks the text or pixel renderer by mode and reports whether the result
 * depends on the blink phases. DisplayPicture keeps that answer beside a copy of the memory, mode
 * and cursor it drew from, so Update can skip an unchanged picture and NextChange can tell when
 * the next blink is due. ScaleTo43 works on a finished picture and keeps no state.
 */
#include "platform/display.h"

#include <algorithm>

#include "platform/font.h"
#include "platform/video.h"

namespace kestrane {

namespace {

// The adapter's scan lines per text row.
constexpr int kCellHeight = 8;
constexpr int kCellWidth = 8;
// Mode 6: rows alternate between two 8 KB banks.
constexpr std::size_t kBankSize = 0x2000;
constexpr std::size_t kBytesPerRow = kDisplayWidth / 8;

bool CursorCoversLine(const Video& video, int line) {
  const int start = video.cursorStart & 0x1F;
  const int end = video.cursorEnd & 0x1F;
  // A start below the end wraps round the cell, as the adapter draws it.
  if (start <= end) return line >= start && line <= end;
  return line >= start || line <= end;
}

bool RenderText(const Video& video, Micros now, std::span<std::uint32_t, kDisplayPixels> frame) {
  const auto& memory = video.memory();
  const Micros adapterFrame = now / Video::kFramePeriod;
  const bool blinkShown = (adapterFrame / kTextBlinkFrames) % 2 == 0;
  const bool cursorShown = video.CursorVisible() && (adapterFrame / kCursorBlinkFrames) % 2 == 0 &&
                           video.cursorColumn >= 0 && video.cursorColumn < Video::kTextColumns &&
                           video.cursorRow >= 0 && video.cursorRow < Video::kTextRows;
  // Set even while the cursor is in its hidden phase: otherwise the caller would take the picture
  // for a still one and not draw the cursor again.
  bool blinks = video.CursorVisible();
  for (int row = 0; row < Video::kTextRows; ++row) {
    for (int column = 0; column < Video::kTextColumns; ++column) {
      const std::size_t cell = static_cast<std::size_t>(row * Video::kTextColumns + column) * 2;
      const Glyph& glyph = kFont[memory[cell]];
      const std::uint8_t attribute = memory[cell + 1];
      const std::uint32_t fg = kCgaPalette[attribute & 0x0F];
      // Bit 7 is the blink flag, so only three bits are left for the background: 0x9F is blinking
      // white on blue.
      const std::uint32_t bg = kCgaPalette[(attribute >> 4) & 0x07];
      const bool glyphShown = (attribute & 0x80) == 0 || blinkShown;
      blinks = blinks || (attribute & 0x80) != 0;
      const bool cursorHere = cursorShown && column == video.cursorColumn && row == video.cursorRow;
      for (int line = 0; line < kCellHeight; ++line) {
        std::uint8_t bits = glyphShown ? glyph[static_cast<std::size_t>(line)] : 0;
        if (cursorHere && CursorCoversLine(video, line)) bits = 0xFF;
        std::uint32_t* out = &frame[static_cast<std::size_t>(
            (row * kCellHeight + line) * kDisplayWidth + column * kCellWidth)];
        for (int x = 0; x < kCellWidth; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
  return blinks;
}

void RenderGraphics(const Video& video, std::span<std::uint32_t, kDisplayPixels> frame) {
  const auto& memory = video.memory();
  const std::uint32_t on = kCgaPalette[15];
  const std::uint32_t off = kCgaPalette[0];
  for (int y = 0; y < kDisplayHeight; ++y) {
    // Row 3 is the second row of the odd bank: 0x2000 + 80.
    const std::size_t base = kBankSize * static_cast<std::size_t>(y % 2) +
                             kBytesPerRow * static_cast<std::size_t>(y / 2);
    std::uint32_t* out = &frame[static_cast<std::size_t>(y * kDisplayWidth)];
    for (std::size_t b = 0; b < kBytesPerRow; ++b) {
      const std::uint8_t bits = memory[base + b];
      for (int x = 0; x < 8; ++x) *out++ = (bits & (0x80 >> x)) ? on : off;
    }
  }
}

std::uint32_t Blend(std::uint32_t a, std::uint32_t b, int weightB, int total) {
  std::uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF);
    const int cb = static_cast<int>((b >> shift) & 0xFF);
    // Half of `total` is added to round to nearest: 0 and 255 at weight 7 of 12 give 1791 / 12 =
    // 149. With `weightB` within 0 to `total`, the result stays within a byte.
    const int c = (ca * (total - weightB) + cb * weightB + total / 2) / total;
    result |= static_cast<std::uint32_t>(c) << shift;
  }
  return result;
}

}  // namespace

bool RenderDisplay(const Video& video, Micros now, std::span<std::uint32_t, kDisplayPixels> frame) {
  if (video.mode() == Video::kGraphicsMode) {
    RenderGraphics(video, frame);
    return false;
  }
  return RenderText(video, now, frame);
}

bool DisplayPicture::Update(const Video& video, Micros now) {
  const auto shown = std::span(video.memory()).first(ShownBytes(video));
  const std::array<int, 6> state = {
      video.mode(),      video.cursorColumn, video.cursorRow,
      video.cursorStart, video.cursorEnd,    drawnBlinks_ ? static_cast<int>(BlinkStep(now)) : 0};
  // The mode is part of the state, so when the states match, both memory ranges have the same
  // length.
  if (drawn_ && state == drawnState_ &&
      std::equal(shown.begin(), shown.end(), drawnMemory_.begin()))
    return false;
  drawnBlinks_ = RenderDisplay(video, now, std::span<std::uint32_t, kDisplayPixels>(frame_));
  drawnState_ = state;
  // `state` was built with the previous picture's blink answer. When blinking has just begun its
  // step is 0, so the real one is stored here for the next comparison and for NextChange.
  drawnState_[5] = drawnBlinks_ ? static_cast<int>(BlinkStep(now)) : 0;
  std::copy(shown.begin(), shown.end(), drawnMemory_.begin());
  drawn_ = true;
  return true;
}

Micros DisplayPicture::NextChange() const {
  if (!drawn_ || !drawnBlinks_) return -1;
  // One step is 8 frames, so step 3 ends at frame 32. Text blinks every 16 frames, on every second
  // step, so this covers it too.
  return (static_cast<Micros>(drawnState_[5]) + 1) * Video::kFramePeriod * kCursorBlinkFrames;
}

std::size_t ShownBytes(const Video& video) {
  return video.mode() == Video::kGraphicsMode ? Video::kMemorySize : Video::kTextBytes;
}

void ScaleTo43(std::span<const std::uint32_t, kDisplayPixels> frame,
               std::span<std::uint32_t, kScaledWidth * kScaledHeight> out) {
  // Output row y samples the doubled picture at (y + 0.5) * 400 / 480 - 0.5,
  // in 1/12ths of a doubled row: 10 * y - 1 (the 400:480 ratio is 10:12).
  constexpr int kDoubled = kDisplayHeight * 2;
  for (int y = 0; y < kScaledHeight; ++y) {
    const int pos = 10 * y - 1;  // doubled row * 12 + fraction
    // Row 0 gives -1, whose remainder would be a negative weight, so it takes the first row as it
    // is. Row 2 gives 19: doubled rows 1 and 2, weight 7, which blends source rows 0 and 1.
    int upper = pos >= 0 ? pos / 12 : 0;
    int weight = pos >= 0 ? pos % 12 : 0;
    const int lower = upper + 1 < kDoubled ? upper + 1 : upper;
    const std::uint32_t* a = &frame[static_cast<std::size_t>((upper / 2) * kDisplayWidth)];
    const std::uint32_t* b = &frame[static_cast<std::size_t>((lower / 2) * kDisplayWidth)];
    std::uint32_t* dst = &out[static_cast<std::size_t>(y * kScaledWidth)];
    // Both doubled rows come from one source row, so a plain copy gives the same pixels.
    if (a == b) weight = 0;
    for (int x = 0; x < kDisplayWidth; ++x)
      dst[x] = weight == 0 ? a[x] : Blend(a[x], b[x], weight, 12);
  }
}

}  // namespace kestrane
