#pragma once
// The colour adapter: 16 KB of video memory at B800, text mode 3 and graphics
// mode 6, the cursor, and the vertical-retrace bit of the status port 0x3DA.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"

namespace kestrane {

class Video {
 public:
  static constexpr std::size_t kMemorySize = 16384;
  static constexpr int kTextColumns = 80;
  static constexpr int kTextRows = 25;
  static constexpr std::size_t kTextBytes = kTextColumns * kTextRows * 2;  // 4000
  static constexpr std::uint8_t kTextMode = 3;
  static constexpr std::uint8_t kGraphicsMode = 6;

  // 59.92 frames a second; the vertical retrace is the start of each frame.
  static constexpr Micros kFramePeriod = 16689;
  static constexpr Micros kRetraceLength = 1250;
  // Video memory is slow (wait states on every access): a copy of more than
  // this many bytes outlasts the retrace interval it began in.
  static constexpr std::size_t kRetraceBytes = 1250;

  // The BIOS mode set: selects the mode and clears memory as the BIOS does
  // (text: blanks in light grey on black; graphics: all pixels off).
  void SetMode(std::uint8_t mode);
  std::uint8_t mode() const { return mode_; }

  std::array<std::uint8_t, kMemorySize>& memory() { return memory_; }
  const std::array<std::uint8_t, kMemorySize>& memory() const { return memory_; }

  // Writes by the program: counted against the current retrace interval.
  void NoteWrites(std::size_t bytes, Micros now);
  // Port 0x3DA: bit 3 during vertical retrace, bit 0 while the display is not
  // drawing (retrace of either kind).
  std::uint8_t Status(Micros now) const;
  // Start of the first retrace after `now`.
  static Micros NextRetrace(Micros now);

  // Cursor (0-based column and row) and shape (scan lines start..end; bit 5
  // of start hides it).
  int cursorColumn = 0;
  int cursorRow = 0;
  std::uint8_t cursorStart = 6;
  std::uint8_t cursorEnd = 7;
  bool CursorVisible() const { return (cursorStart & 0x20) == 0; }

 private:
  std::array<std::uint8_t, kMemorySize> memory_{};
  std::uint8_t mode_ = kTextMode;
  Micros writesFrame_ = -1;  // frame number that writesInFrame_ counts for
  std::size_t writesInFrame_ = 0;
};

}  // namespace kestrane
