#pragma once
// PNG files of the screen: F12 in the window, and the scripts' `screenshot`.
#include <cstdint>
#include <span>
#include <string>

namespace kestrane {

class Pc;

// The bytes of one pixel: red, green, blue and, for Rgba, opacity.
enum class PngPixels { Rgb, Rgba };

// Writes an 8-bit PNG: `pixels` holds width*height pixels of three bytes
// (four for Rgba), row by row from the top. False (and no file left behind)
// when the file cannot be written or the sizes do not match. Through libpng,
// or in the browser (which has no libpng) with the pixels stored uncompressed.
bool WritePng(const std::string& path, int width, int height, std::span<const std::uint8_t> pixels,
              PngPixels format = PngPixels::Rgb);

// Writes a PNG of what the display shows, at the 4:3 shape (640x480).
bool SaveScreenshot(const Pc& pc, const std::string& path);

}  // namespace kestrane
