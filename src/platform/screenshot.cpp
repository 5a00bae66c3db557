/*
 * Renders the PC's video as of its present time, scales it to 4:3 and hands it on as packed RGB,
 * and opens the stream that the PNG bytes go through.
 */
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "platform/display.h"
#include "platform/pc.h"
#include "platform/png.h"

namespace kestrane {

std::FILE* OpenPngFile(const std::string& path, PngFile file) {
  if (file == PngFile::Replace) return std::fopen(path.c_str(), "wb");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* opened = ::fdopen(fd, "wb");
  // fdopen takes the descriptor over only when it succeeds; after a failure it still has to be
  // closed here.
  if (!opened) {
    ::close(fd);
    ::unlink(path.c_str());  // the file made just now
  }
  return opened;
}

bool SaveScreenshot(const Pc& pc, const std::string& path, PngFile file) {
  std::vector<std::uint32_t> frame(kDisplayPixels);
  std::vector<std::uint32_t> scaled(static_cast<std::size_t>(kScaledWidth) * kScaledHeight);
  RenderDisplay(pc.video(), pc.Now(), std::span<std::uint32_t, kDisplayPixels>(frame));
  ScaleTo43(std::span<const std::uint32_t, kDisplayPixels>(frame),
            std::span<std::uint32_t, kScaledWidth * kScaledHeight>(scaled));
  std::vector<std::uint8_t> rgb;
  rgb.reserve(scaled.size() * 3);
  // The colour sits in the low 24 bits, red highest: 0x00AA5500 gives the bytes AA, 55, 00, and
  // the top byte is dropped.
  for (const std::uint32_t pixel : scaled) {
    rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
    rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
    rgb.push_back(static_cast<std::uint8_t>(pixel));
  }
  return WritePng(path, kScaledWidth, kScaledHeight, rgb, PngPixels::Rgb, file);
}

}  // namespace kestrane
