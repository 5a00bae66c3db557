#include <vector>

#include "platform/display.h"
#include "platform/pc.h"
#include "platform/png.h"

namespace kestrane {

bool SaveScreenshot(const Pc& pc, const std::string& path) {
  std::vector<std::uint32_t> frame(kDisplayPixels);
  std::vector<std::uint32_t> scaled(static_cast<std::size_t>(kScaledWidth) * kScaledHeight);
  RenderDisplay(pc.video(), pc.Now(), std::span<std::uint32_t, kDisplayPixels>(frame));
  ScaleTo43(std::span<const std::uint32_t, kDisplayPixels>(frame),
            std::span<std::uint32_t, kScaledWidth * kScaledHeight>(scaled));
  std::vector<std::uint8_t> rgb;
  rgb.reserve(scaled.size() * 3);
  for (const std::uint32_t pixel : scaled) {
    rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
    rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
    rgb.push_back(static_cast<std::uint8_t>(pixel));
  }
  return WritePng(path, kScaledWidth, kScaledHeight, rgb);
}

}  // namespace kestrane
