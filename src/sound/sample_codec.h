#pragma once
// Converting a recording into the player's one-bit stream and back; used by
// the sample converter tool (tools/sample_encoder.cpp) and its tests.
#include <cstdint>
#include <span>
#include <vector>

namespace kestrane {

// One-bit samples at the player's rate (one byte each, 0 or 1) from a mono
// recording of `rate` Hz (-1..1): band-limited and resampled, normalised, then
// quantised by error diffusion around a level that follows the sound's
// envelope, so quiet passages carry few pulses and silence none at all.
std::vector<std::uint8_t> ToOneBit(std::span<const double> samples, int rate);

// Packs one-bit samples into the stream: 8 to a byte, most significant bit
// first, the last byte padded with zeros; runs of four or more zero bytes
// become 0xFF and a count. An all-ones byte cannot be stored and becomes 0xFE.
std::vector<std::uint8_t> EncodeSample(std::span<const std::uint8_t> bits);

// Expands a stream into the one-bit samples the player sends to the speaker.
std::vector<std::uint8_t> DecodeSample(std::span<const std::uint8_t> stream);

}  // namespace kestrane
