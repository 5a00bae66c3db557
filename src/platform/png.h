#pragma once
// PNG files of the screen: F12 in the window, and the scripts' `screenshot`.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace kestrane {

class Pc;

// The bytes of one pixel: red, green, blue and, for Rgba, opacity.
enum class PngPixels { Rgb, Rgba };

// Whether a file already at the name is replaced, or left alone: a New file
// is created exclusively, so that nothing planted at its name (a link, even
// a dangling one, a FIFO, a directory) is written through; the write then
// fails with errno EEXIST.
enum class PngFile { Replace, New };

// Writes an 8-bit PNG: `pixels` holds width*height pixels of three bytes
// (four for Rgba), row by row from the top. False (and no file left behind)
// when the file cannot be written or the sizes do not match. Through libpng,
// or in the browser (which has no libpng) with the pixels stored uncompressed.
bool WritePng(const std::string& path, int width, int height, std::span<const std::uint8_t> pixels,
              PngPixels format = PngPixels::Rgb, PngFile file = PngFile::Replace);

// Opens `path` for WritePng's bytes; null (errno set) when it cannot.
std::FILE* OpenPngFile(const std::string& path, PngFile file);

// Writes a PNG of what the display shows, at the 4:3 shape (640x480).
bool SaveScreenshot(const Pc& pc, const std::string& path, PngFile file = PngFile::Replace);

}  // namespace kestrane
