#pragma once
// Reads a PCM WAV file (8/16/24/32-bit integer, any channel count; channels
// are mixed down to mono). For the sample converter and for checking
// recordings of the speaker.
#include <cstdint>
#include <string>
#include <vector>

namespace kestrane {

struct WavSound {
  int rate = 0;
  std::vector<double> samples;  // mono, -1..1
};

// False (and a reason in `error`) if the file is missing or not PCM WAV.
bool ReadWav(const std::string& path, WavSound& sound, std::string& error);

}  // namespace kestrane
