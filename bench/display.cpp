// The cost of drawing the adapter's picture: the SDL host draws it whenever
// the screen changes, a screenshot draws and stretches it once.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/display.h"
#include "platform/video.h"

namespace kestrane {
namespace {

// Times turning video memory into a 32-bit picture, for a text screen and a graphics screen, and
// then stretching a finished picture. Each benchmark fills its input and allocates its buffers
// before the timed loop, so the figures cover only the drawing or the scaling.
void BM_RenderText(benchmark::State& state) {
  Video video;
  video.SetMode(Video::kTextMode);
  // A cell is a character byte then an attribute byte. Characters step by one per cell, while an
  // attribute lasts three or four cells: offsets 0 to 6 give 0, 8 to 12 give 1.
  for (std::size_t i = 0; i < Video::kTextBytes; i += 2) {
    video.memory()[i] = static_cast<std::uint8_t>(i / 2);
    video.memory()[i + 1] = static_cast<std::uint8_t>(i / 7);
  }
  std::vector<std::uint32_t> frame(kDisplayPixels);
  Micros now = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        RenderDisplay(video, now, std::span<std::uint32_t, kDisplayPixels>(frame)));
    now += Video::kFramePeriod;
  }
}
BENCHMARK(BM_RenderText);

void BM_RenderGraphics(benchmark::State& state) {
  Video video;
  video.SetMode(Video::kGraphicsMode);
  // 37 is odd, so any 256 neighbouring bytes hold 256 different values.
  for (std::size_t i = 0; i < Video::kMemorySize; ++i)
    video.memory()[i] = static_cast<std::uint8_t>(i * 37);
  std::vector<std::uint32_t> frame(kDisplayPixels);
  for (auto _ : state) {
    RenderDisplay(video, 0, std::span<std::uint32_t, kDisplayPixels>(frame));
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK(BM_RenderGraphics);

void BM_ScaleTo43(benchmark::State& state) {
  std::vector<std::uint32_t> frame(kDisplayPixels);
  for (std::size_t i = 0; i < frame.size(); ++i)
    frame[i] = static_cast<std::uint32_t>(i * 2654435761u);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(kScaledWidth) * kScaledHeight);
  for (auto _ : state) {
    // The fixed-extent spans require vectors of exactly these sizes.
    ScaleTo43(std::span<const std::uint32_t, kDisplayPixels>(frame),
              std::span<std::uint32_t, kScaledWidth * kScaledHeight>(out));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ScaleTo43);

}  // namespace
}  // namespace kestrane
