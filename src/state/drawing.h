#pragma once
// The drawing's working memory (its rules are render/screen.h and
// render/models.h): the off-screen picture that the scene, the laser beams and
// the crosshair are drawn into each frame, the pattern they draw with, and the
// working points of the model being drawn.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrane {

constexpr int kViewWidth = 512;
constexpr int kViewHeight = 128;
constexpr std::size_t kViewBytesPerRow = 64;
constexpr std::size_t kViewBufferSize = kViewBytesPerRow * kViewHeight;  // 8192
using ViewBufferType = std::array<std::uint8_t, kViewBufferSize>;

// A working point: camera-space coordinates, or after projection the screen
// position in X, Y (X = kInvisibleMark for a point too near to project).
struct ModelPoint {
  std::int16_t X, Y, Z;
};
constexpr std::size_t kModelPointCount = 64;
using ModelPointArray = std::array<ModelPoint, kModelPointCount>;

struct DrawingRecord {
  // 64 bytes a row, bit 7 the leftmost pixel. All zero between frames.
  ViewBufferType ViewBuffer{};
  // The pattern lines, spans and triangles draw with: a pixel is lit where
  // the pattern has a 1 in its bit position (0xFF white, 0x55 striped grey,
  // 0 black).
  std::uint8_t FillPattern = 0xFF;
  // Points 34..41 receive a model's box corners; its program writes vertices
  // from 0 up.
  ModelPointArray ModelPoints{};
};

}  // namespace kestrane
