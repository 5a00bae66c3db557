/*
 * Loads a whole WAV file into memory and walks its chunks until it has the samples. The format
 * chunk must come first, because it tells how to cut the data into frames; a data chunk met before
 * it is passed over. Each frame is averaged into one mono value.
 */
#include "tools/wav_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace kestrane {

namespace {
// Little-endian, so the bytes 34 12 (hex) give 0x1234. There is no bounds check here: callers make
// sure that at + bytes lies within b.
std::uint32_t Get(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}
}  // namespace

bool ReadWav(const std::string& path, WavSound& sound, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), {}};
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    error = path + " is not a WAV file";
    return false;
  }
  int channels = 0, bits = 0;
  bool haveFormat = false;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::size_t size = Get(b, at + 4, 4);
    const std::size_t body = at + 8;
    // A chunk that claims more than the file holds is cut to what is there, so a truncated
    // recording still yields its samples.
    const std::size_t length = std::min(size, b.size() - body);
    if (std::memcmp(&b[at], "fmt ", 4) == 0 && length >= 16) {
      const auto format = Get(b, body, 2);
      channels = static_cast<int>(Get(b, body + 2, 2));
      sound.rate = static_cast<int>(Get(b, body + 4, 4));
      bits = static_cast<int>(Get(b, body + 14, 2));
      // 1 = PCM; 0xFFFE = extensible, whose sub-format we take to be PCM.
      if ((format != 1 && format != 0xFFFE) || channels < 1 || sound.rate < 1 ||
          (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        error = path + ": only integer PCM is supported";
        return false;
      }
      haveFormat = true;
    } else if (std::memcmp(&b[at], "data", 4) == 0 && haveFormat) {
      const int width = bits / 8;
      const std::size_t frame = static_cast<std::size_t>(width * channels);
      // For 16 bits this is 1/32768: -32768 becomes -1 and 32767 just under 1.
      const double scale = 1.0 / static_cast<double>(1u << (bits - 1));
      sound.samples.clear();
      // An incomplete frame at the end is dropped.
      for (std::size_t f = body; f + frame <= body + length; f += frame) {
        double sum = 0;
        for (int c = 0; c < channels; ++c) {
          const std::uint32_t raw = Get(b, f + static_cast<std::size_t>(c * width), width);
          // 8-bit WAV is unsigned, wider is signed two's complement.
          const std::int64_t value =
              bits == 8 ? static_cast<std::int64_t>(raw) - 128
                        : static_cast<std::int64_t>(raw) -
                              ((raw >> (bits - 1)) & 1 ? (std::int64_t{1} << bits) : 0);
          sum += static_cast<double>(value) * scale;
        }
        sound.samples.push_back(sum / channels);
      }
      return true;
    }
    // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
    at = body + size + (size & 1);
  }
  error = path + " holds no sound";
  return false;
}

}  // namespace kestrane
