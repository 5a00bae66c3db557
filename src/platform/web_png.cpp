// WritePng for the browser build, which has neither libpng nor zlib: the
// image data is a zlib stream of stored (uncompressed) deflate blocks.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/png.h"

namespace kestrane {

namespace {

// Each entry is the CRC-32 remainder of one byte value, worked out bit by bit with the reflected
// polynomial, so that PutChunk can take a whole byte at each step.
constexpr std::array<std::uint32_t, 256> BuildCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = BuildCrcTable();
// A stored deflate block holds at most this many bytes.
constexpr std::size_t kStoredBlock = 65535;

// Most significant byte first, as PNG and the zlib checksum need it: 0x0102 goes out as 0, 0, 1,
// 2.
void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, std::string_view type,
              const std::vector<std::uint8_t>& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written: the CRC covers type and data but not the length, which
  // itself counts the data alone.
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = start; i < out.size(); ++i)
    crc = kCrcTable[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
  PutBig32(out, crc ^ 0xFFFFFFFFu);
}

// The rows, each behind filter byte 0, as a zlib stream of stored blocks.
std::vector<std::uint8_t> StoredImage(int width, int height, std::size_t bytesPerPixel,
                                      const std::uint8_t* rgb) {
  const std::size_t stride = static_cast<std::size_t>(width) * bytesPerPixel;
  std::vector<std::uint8_t> raw;
  raw.reserve((stride + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb + stride * static_cast<std::size_t>(y),
               rgb + stride * static_cast<std::size_t>(y + 1));
  }
  // The zlib header: deflate with a 32 KB window. The second byte makes the pair, 0x7801 or 30721,
  // a multiple of 31, which decoders check.
  std::vector<std::uint8_t> z = {0x78, 0x01};
  // 100000 raw bytes become blocks of 65535 and 34465, and only the second carries the final flag.
  for (std::size_t at = 0; at < raw.size(); at += kStoredBlock) {
    const std::size_t n = std::min(kStoredBlock, raw.size() - at);
    z.push_back(at + n >= raw.size() ? 1 : 0);  // the last block says so
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    // The length is followed by its complement, low byte first like the length itself; a decoder
    // rejects the block if the two disagree.
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  // Adler-32 over the raw rows with their filter bytes, not over the block headers. Reducing at
  // each step keeps both sums below 65521, so each fits its 16 bits.
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(z, (b << 16) | a);
  return z;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, std::span<const std::uint8_t> pixels,
              PngPixels format, PngFile mode) {
  const std::size_t bytesPerPixel = format == PngPixels::Rgba ? 4 : 3;
  // Sizes of zero or less are refused before the casts, which would turn a negative one into a
  // huge number. The exact length match matters because StoredImage reads the rows through a bare
  // pointer.
  if (width <= 0 || height <= 0 ||
      pixels.size() !=
          static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bytesPerPixel) {
    return false;
  }
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBig32(header, static_cast<std::uint32_t>(width));
  PutBig32(header, static_cast<std::uint32_t>(height));
  // 8-bit RGB or RGBA, deflate, no filter, no interlace.
  const std::uint8_t colourType = format == PngPixels::Rgba ? 6 : 2;
  header.insert(header.end(), {8, colourType, 0, 0, 0});
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", StoredImage(width, height, bytesPerPixel, pixels.data()));
  PutChunk(png, "IEND", {});
  std::FILE* file = OpenPngFile(path, mode);
  if (!file) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // fclose stands first so that the file is closed even after a short write; buffered bytes may
  // also fail only here.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace kestrane
