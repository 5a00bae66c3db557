#pragma once
// What the colour adapter puts on the monitor: the 80x25 text page drawn with
// the text font, or mode 6's 640x200 pixels, as a 640x200 picture of 0xRRGGBB
// pixels. The monitor's rows are tall (a 4:3 picture of 200 rows), so hosts
// and screenshots stretch it to the 4:3 shape with ScaleTo43.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/clock.h"
#include "platform/video.h"

namespace kestrane {

constexpr int kDisplayWidth = 640;
constexpr int kDisplayHeight = 200;
constexpr std::size_t kDisplayPixels = kDisplayWidth * kDisplayHeight;

// The screenshot's 4:3 shape: 200 rows at 2.4 output rows each.
constexpr int kScaledWidth = 640;
constexpr int kScaledHeight = 480;

// The 16 text colours of the adapter's monitor, 0xRRGGBB.
constexpr std::array<std::uint32_t, 16> kCgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The adapter counts frames: blinking text shows for 16 frames and hides for
// 16 (1.9 Hz), the cursor for 8 and 8.
constexpr int kTextBlinkFrames = 16;
constexpr int kCursorBlinkFrames = 8;

// A count that moves on whenever a blink phase changes: the picture depends
// on nothing but the shown video memory, the mode, the cursor and this.
constexpr Micros BlinkStep(Micros now) { return now / Video::kFramePeriod / kCursorBlinkFrames; }
// The bytes of video memory the current mode shows.
std::size_t ShownBytes(const Video& video);

// Draws the picture the adapter shows at PC time `now` (which sets the blink
// phases). `frame` holds kDisplayPixels pixels, row by row. True when the
// picture changes with the blink phases (blinking text or a visible cursor).
bool RenderDisplay(const Video& video, Micros now, std::span<std::uint32_t, kDisplayPixels> frame);

// The picture a host shows, drawn again only when what it depends on changed.
class DisplayPicture {
 public:
  DisplayPicture() : frame_(kDisplayPixels) {}
  // Draws the picture of PC time `now` unless nothing it depends on changed
  // since the last draw. True when it was drawn.
  bool Update(const Video& video, Micros now);
  // kDisplayPixels pixels of 0xRRGGBB.
  const std::vector<std::uint32_t>& frame() const { return frame_; }
  // PC time at which the drawn picture changes by itself (its next blink
  // phase), or -1 when it never does: a host that sleeps wakes for it.
  Micros NextChange() const;

 private:
  std::vector<std::uint32_t> frame_;
  std::array<std::uint8_t, Video::kMemorySize> drawnMemory_{};  // the shown part
  std::array<int, 6> drawnState_{};  // mode, cursor column, row, start, end, blink step
  bool drawnBlinks_ = false;         // frame_ changes with the blink step
  bool drawn_ = false;
};

// Stretches a 640x200 picture to 640x480: each row is doubled, then the 400
// rows are filtered linearly to 480, so every source row keeps an even height
// with at most a blended row at its edges. `out` holds 640*480 pixels.
void ScaleTo43(std::span<const std::uint32_t, kDisplayPixels> frame,
               std::span<std::uint32_t, kScaledWidth * kScaledHeight> out);

}  // namespace kestrane
