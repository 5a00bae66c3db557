#pragma once
// The sample stream read one bit a tick, as the player's timer routine plays
// it. An ordinary byte holds 8 one-bit samples, most significant bit first;
// 0xFF and a 16-bit little-endian count N stand for N + 1 zero bytes.
#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrane {

constexpr std::uint8_t kRunEscape = 0xFF;

struct SampleStream {
  std::span<const std::uint8_t> Stream;
  std::size_t SamplePos = 0;  // the byte being played
  std::size_t SampleEnd = 0;  // just past the last byte
  std::uint8_t BitCount = 0;  // bits of SampleByte already played
  std::uint16_t ZeroRun = 0;  // zero bytes still to play for the current run
  std::uint8_t SampleByte = 0;

  void Start(std::span<const std::uint8_t> stream);
  bool Exhausted() const { return SamplePos == SampleEnd; }
  // The next one-bit sample; only while not Exhausted.
  bool NextBit();

 private:
  void Take();
};

}  // namespace kestrane
