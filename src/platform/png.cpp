/*
 * Encodes a packed RGB or RGBA pixel buffer as an 8-bit PNG through libpng, checking the buffer's
 * size before the path is opened and removing the file again when encoding or closing fails.
 */
#include "platform/png.h"

#include <png.h>

#include <cstdio>

namespace kestrane {

namespace {

// libpng reports errors by longjmp; this frame holds no C++ objects that
// need destroying, so the jump is safe.
bool WriteRows(std::FILE* file, int width, int height, const std::uint8_t* pixels, int channels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Reached a second time, with a nonzero value, when a libpng call below fails. Both pointers are
  // set before this point and not changed after it, so they can be freed here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, pixels + stride * static_cast<std::size_t>(y));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, std::span<const std::uint8_t> pixels,
              PngPixels format, PngFile mode) {
  const int channels = format == PngPixels::Rgba ? 4 : 3;
  // The signs are tested first, since a negative size cast to size_t would turn huge. A 2x2 Rgb
  // image must bring exactly 12 bytes.
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                           static_cast<std::size_t>(channels)) {
    return false;
  }
  std::FILE* file = OpenPngFile(path, mode);
  if (!file) return false;
  bool ok = WriteRows(file, width, height, pixels.data(), channels);
  // Closed even after a failed encode. The close flushes stdio's buffer, so a full disk may show
  // only here.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace kestrane
