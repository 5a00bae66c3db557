#pragma once
// The loudspeaker sample: one-bit samples played at 9321.7 Hz by switching
// the speaker-data bit from the timer interrupt, after a lost battle.
#include <cstdint>
#include <span>

#include "platform/pc.h"

namespace kestrane {

// Timer divisor 128: 1193182 / 128 = 9321.7 ticks a second.
constexpr std::uint16_t kSampleDivisor = 128;
constexpr double kSampleRate = static_cast<double>(Pc::kPitHz) / kSampleDivisor;

// Plays the program's own sample; returns when it has ended and the timer
// ticks at 18.2 Hz again.
void PlaySample(Pc& pc);
// Plays `stream` the same way.
void PlaySample(Pc& pc, std::span<const std::uint8_t> stream);

// The DESQview installation check: DOS's set-date call with "DESQ" as the
// date; plain DOS refuses it with AL = 255.
bool DesqviewPresent(Pc& pc);

}  // namespace kestrane
