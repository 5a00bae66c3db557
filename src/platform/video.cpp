/*
 * Keeps the adapter's state against PC time: a mode set fills memory and homes the cursor, and
 * bytes written are tallied per frame, so a large copy ends that frame's vertical retrace early in
 * the status byte.
 */
#include "platform/video.h"

namespace kestrane {

void Video::SetMode(std::uint8_t mode) {
  mode_ = mode;
  if (mode == kTextMode) {
    for (std::size_t i = 0; i < kMemorySize; i += 2) {
      memory_[i] = ' ';
      memory_[i + 1] = 0x07;
    }
  } else {
    memory_.fill(0);
  }
  cursorColumn = 0;
  cursorRow = 0;
}

void Video::NoteWrites(std::size_t bytes, Micros now) {
  const Micros frame = now / kFramePeriod;
  if (frame != writesFrame_) {
    writesFrame_ = frame;
    writesInFrame_ = 0;
  }
  writesInFrame_ += bytes;
}

std::uint8_t Video::Status(Micros now) const {
  const Micros frame = now / kFramePeriod;
  const bool inWindow = now % kFramePeriod < kRetraceLength;
  // A tally from an earlier frame does not count; 1250 bytes still fit, 1251 end the retrace.
  const bool spent = frame == writesFrame_ && writesInFrame_ > kRetraceBytes;
  if (inWindow && !spent) return 0x09;
  // Horizontal retrace: about a fifth of every 63.5 us scan line.
  return (now % 64) < 12 ? 0x01 : 0x00;
}

// A `now` exactly on a frame start gives the following one: 16689 yields 33378.
Micros Video::NextRetrace(Micros now) { return (now / kFramePeriod + 1) * kFramePeriod; }

}  // namespace kestrane
