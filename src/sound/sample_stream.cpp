#include "sound/sample_stream.h"

namespace kestrane {

void SampleStream::Start(std::span<const std::uint8_t> stream) {
  Stream = stream;
  SamplePos = 0;
  SampleEnd = stream.size();
  BitCount = 0;
  ZeroRun = 0;
  SampleByte = 0;
  // The first byte goes through the same door as every other, so a stream
  // may open with a run of silence.
  if (!Exhausted()) Take();
}

// Takes the byte at SamplePos. An escape whose count is cut off by the end
// of the stream ends the stream instead of reading past it.
void SampleStream::Take() {
  const std::uint8_t byte = Stream[SamplePos];
  if (byte != kRunEscape) {
    SampleByte = byte;
    return;
  }
  if (SampleEnd - SamplePos < 3) {
    SamplePos = SampleEnd;
    return;
  }
  ZeroRun = static_cast<std::uint16_t>(Stream[SamplePos + 1] | Stream[SamplePos + 2] << 8);
  SamplePos += 2;  // onto the count's last byte
  SampleByte = 0;
}

bool SampleStream::NextBit() {
  const bool bit = (SampleByte & 0x80) != 0;
  SampleByte = static_cast<std::uint8_t>(SampleByte << 1);
  if (++BitCount > 7) {
    if (ZeroRun != 0) {
      --ZeroRun;
      SampleByte = 0;
    } else {
      ++SamplePos;
      if (!Exhausted()) Take();
    }
    BitCount = 0;
  }
  return bit;
}

}  // namespace kestrane
