#pragma once
// Ship models: each Kind's solid shape as a compact description (a box, a
// short program that derives the vertices from its corners, and faces of
// pattern-shaded triangles with a back-face test), the same decoded once into
// a ModelShape, and DrawModel, which walks a shape and fills its triangles in
// ViewBuffer.
//
// Description byte format (16-bit values little-endian):
//   reserved word (0x378A), L, B, H (box half-extents), program length,
//   program bytes (bits 7-6 operation: 00 load, 01 store, 10 midpoint, 11 add;
//   bits 5-0 a point), points drawn n, first edge list (count, words; always
//   empty), second edge list (count, words; never drawn), face count, faces.
//   A face: three test points (4 x point each), item byte count m, m item
//   bytes; an item with bit 7 set is a triangle (0x80 + shade, then 2 x point
//   three times), one with bit 7 clear a one-byte edge reference (skipped).
#include <array>
#include <cstdint>
#include <span>

#include "maths/trig.h"
#include "state/drawing.h"

namespace kestrane {

// The X of a working point (state/drawing.h) too near to project.
constexpr std::int16_t kInvisibleMark = 32767;

// Shade index of a triangle -> FillPattern: black, striped grey, white.
inline constexpr std::array<std::uint8_t, 3> kShadeTable = {0x00, 0x55, 0xFF};

namespace model_detail {

constexpr std::uint8_t L(int point) { return static_cast<std::uint8_t>(point); }
constexpr std::uint8_t S(int point) { return static_cast<std::uint8_t>(0x40 | point); }
constexpr std::uint8_t M(int point) { return static_cast<std::uint8_t>(0x80 | point); }
// A test point of a face.
constexpr std::uint8_t T(int point) { return static_cast<std::uint8_t>(4 * point); }
// The first byte of a triangle item, and its points.
constexpr std::uint8_t Shade(int shade) { return static_cast<std::uint8_t>(0x80 | shade); }
constexpr std::uint8_t P(int point) { return static_cast<std::uint8_t>(2 * point); }

// clang-format off
inline constexpr auto kModel0 = std::to_array<std::uint8_t>({
    0x8A, 0x37, 50, 50, 50, 40,  // reserved, L, B, H, program length
    L(34), M(36), M(36), S(0), L(35), M(37), M(37), S(1), L(36), M(34),
    M(34), M(35), S(2), L(34), M(41), S(3), L(37), M(41), S(33), L(36),
    M(40), S(32), M(33), M(33), S(4), L(34), M(38), M(32), M(32), S(5),
    L(35), M(39), S(6), L(34), M(38), M(38), S(7), L(38), M(40), S(8),
    9, 0, 0, 14,  // points drawn, two empty edge lists, faces
    T(0), T(1), T(2), 4, Shade(1), P(0), P(1), P(2),
    T(6), T(0), T(2), 4, Shade(2), P(0), P(2), P(6),
    T(6), T(5), T(0), 4, Shade(0), P(0), P(5), P(6),
    T(5), T(4), T(0), 4, Shade(1), P(0), P(4), P(5),
    T(0), T(4), T(1), 4, Shade(1), P(0), P(1), P(4),
    T(4), T(3), T(1), 4, Shade(2), P(1), P(3), P(4),
    T(3), T(7), T(1), 4, Shade(1), P(1), P(3), P(7),
    T(1), T(7), T(2), 4, Shade(2), P(1), P(2), P(7),
    T(7), T(6), T(2), 4, Shade(0), P(2), P(6), P(7),
    T(7), T(8), T(6), 4, Shade(1), P(6), P(7), P(8),
    T(3), T(8), T(7), 4, Shade(2), P(3), P(7), P(8),
    T(4), T(8), T(3), 4, Shade(1), P(3), P(4), P(8),
    T(8), T(4), T(5), 4, Shade(2), P(4), P(5), P(8),
    T(8), T(5), T(6), 4, Shade(1), P(5), P(6), P(8),
});

inline constexpr auto kModel1 = std::to_array<std::uint8_t>({
    0x8A, 0x37, 30, 35, 20, 34,  // reserved, L, B, H, program length
    L(38), M(39), S(33), L(41), M(40), S(32), L(37), M(36), S(31), L(34),
    M(35), S(30), M(31), S(0), M(31), S(1), L(31), M(32), S(2), L(32),
    M(33), M(32), S(3), L(30), M(33), M(33), S(4), L(37), M(38), M(38),
    S(5), L(36), M(39), S(6),
    7, 0, 0, 10,  // points drawn, two empty edge lists, faces
    T(3), T(4), T(5), 4, Shade(2), P(3), P(4), P(5),
    T(5), T(4), T(0), 4, Shade(1), P(0), P(4), P(5),
    T(1), T(5), T(0), 4, Shade(2), P(0), P(1), P(5),
    T(2), T(5), T(1), 4, Shade(1), P(1), P(2), P(5),
    T(3), T(5), T(2), 4, Shade(2), P(2), P(3), P(5),
    T(4), T(3), T(6), 4, Shade(1), P(3), P(4), P(6),
    T(3), T(2), T(6), 4, Shade(2), P(2), P(3), P(6),
    T(2), T(1), T(6), 4, Shade(1), P(1), P(2), P(6),
    T(6), T(1), T(0), 4, Shade(2), P(0), P(1), P(6),
    T(4), T(6), T(0), 4, Shade(1), P(0), P(4), P(6),
});

inline constexpr auto kModel2 = std::to_array<std::uint8_t>({
    0x8A, 0x37, 50, 15, 60, 180,  // reserved, L, B, H, program length
    L(37), M(41), M(41), S(33), M(37), S(0), L(34), M(38), M(38), S(32),
    M(34), S(1), L(38), M(41), S(2), L(34), M(37), M(37), M(37), M(37),
    S(3), L(37), M(34), S(30), M(34), M(34), M(34), S(4), L(32), M(33),
    M(33), M(33), M(33), S(5), L(33), M(32), M(32), M(32), M(32), S(6),
    L(2), M(3), S(7), M(3), S(10), L(2), M(4), S(8), M(4), S(9),
    L(34), M(35), M(35), S(11), L(37), M(36), M(36), S(12), M(11), S(30),
    L(38), M(39), M(39), S(31), L(30), M(31), M(31), S(13), L(41), M(40),
    M(40), S(32), L(30), M(32), M(32), S(14), L(38), M(39), M(40), S(15),
    L(30), M(15), M(15), M(15), S(15), L(35), M(36), S(30), M(35), M(30),
    M(36), S(16), L(30), M(36), M(30), M(35), S(17), L(35), M(39), S(39),
    L(36), M(40), S(40), L(39), M(40), S(30), M(40), M(30), S(19), L(30),
    M(39), M(30), S(18), L(34), M(36), S(30), M(34), S(20), L(30), M(35),
    S(21), L(30), M(36), S(22), L(30), M(37), S(23), L(6), M(13), S(30),
    L(2), M(15), S(33), L(13), M(15), S(29), M(30), S(24), L(29), M(33),
    S(25), M(24), S(26), M(29), S(27), L(33), M(30), S(31), M(6), S(28),
    L(31), M(2), S(29), M(28), M(31), S(30), L(33), S(41), L(5), M(14),
    S(40), M(41), M(14), S(31), L(40), M(41), M(15), S(32), L(5), M(2),
    S(39), M(40), S(33), L(39), M(41), S(34), M(33), S(36), M(39), S(35),
    37, 0, 0, 14,  // points drawn, two empty edge lists, faces
    T(2), T(4), T(3), 20,
        Shade(1), P(0), P(5), P(2), Shade(1), P(0), P(2), P(6), Shade(1), P(0), P(6), P(1), Shade(1), P(0), P(1), P(4),
        Shade(1), P(0), P(4), P(3),
    T(1), T(11), T(4), 4, Shade(1), P(1), P(4), P(11),
    T(6), T(13), T(11), 8, Shade(2), P(6), P(13), P(11), Shade(2), P(6), P(11), P(1),
    T(12), T(14), T(5), 8, Shade(1), P(12), P(14), P(5), Shade(1), P(12), P(5), P(0),
    T(12), T(0), T(3), 4, Shade(2), P(0), P(3), P(12),
    T(5), T(14), T(2), 8, Shade(2), P(14), P(2), P(5), Shade(2), P(14), P(15), P(2),
    T(2), T(13), T(6), 8, Shade(1), P(2), P(15), P(13), Shade(1), P(2), P(13), P(6),
    T(15), T(18), T(13), 4, Shade(1), P(13), P(15), P(18),
    T(15), T(19), T(18), 4, Shade(2), P(15), P(18), P(19),
    T(14), T(19), T(15), 4, Shade(1), P(14), P(15), P(19),
    T(19), T(14), T(12), 8, Shade(2), P(16), P(19), P(14), Shade(2), P(16), P(14), P(12),
    T(13), T(18), T(11), 8, Shade(2), P(18), P(17), P(11), Shade(2), P(18), P(11), P(13),
    T(18), T(19), T(16), 8, Shade(2), P(16), P(17), P(18), Shade(2), P(16), P(18), P(19),
    T(3), T(4), T(16), 16,
        Shade(1), P(3), P(4), P(11), Shade(1), P(3), P(11), P(17), Shade(1), P(3), P(17), P(16), Shade(1), P(3), P(16), P(12),
});

inline constexpr auto kModel3 = std::to_array<std::uint8_t>({
    0x8A, 0x37, 30, 30, 30, 14,  // reserved, L, B, H, program length
    L(41), S(0), L(35), S(1), L(40), M(34), M(40), M(36), M(34), S(2),
    L(34), M(38), M(37), S(3),
    4, 0, 0, 4,  // points drawn, two empty edge lists, faces
    T(0), T(2), T(3), 4, Shade(2), P(0), P(2), P(3),
    T(2), T(1), T(3), 4, Shade(1), P(1), P(2), P(3),
    T(0), T(1), T(2), 4, Shade(2), P(0), P(1), P(2),
    T(1), T(0), T(3), 4, Shade(1), P(0), P(1), P(3),
});

inline constexpr auto kModel4 = std::to_array<std::uint8_t>({
    0x8A, 0x37, 30, 30, 30, 14,  // reserved, L, B, H, program length
    L(40), S(0), M(34), M(36), S(1), M(34), M(34), M(34), S(2), L(38),
    M(36), M(38), M(38), S(3),
    4, 0, 0, 2,  // points drawn, two empty edge lists, faces
    T(0), T(1), T(2), 8, Shade(2), P(0), P(1), P(2), Shade(2), P(0), P(2), P(3),
    T(1), T(0), T(2), 8, Shade(1), P(0), P(1), P(2), Shade(1), P(0), P(2), P(3),
});

inline constexpr auto kModel5 = std::to_array<std::uint8_t>({
    0x8A, 0x37, 15, 15, 50, 64,  // reserved, L, B, H, program length
    L(34), M(41), S(33), L(40), M(35), S(12), L(34), S(0), M(33), S(4),
    L(38), S(1), M(33), S(5), L(41), S(2), M(33), S(6), L(37), S(3),
    M(33), S(7), L(40), M(41), M(40), S(10), L(39), M(38), M(39), S(9),
    L(35), M(34), M(35), S(8), L(36), M(37), M(36), S(11), M(9), S(33),
    L(8), M(33), S(8), L(9), M(33), S(9), L(10), M(33), S(10), L(11),
    M(33), S(11), L(4), M(8), S(13), L(5), M(9), S(14), L(6), M(10),
    S(15), L(7), M(11), S(16),
    17, 0, 0, 9,  // points drawn, two empty edge lists, faces
    T(2), T(1), T(0), 24,
        Shade(2), P(2), P(6), P(15), Shade(2), P(1), P(5), P(14), Shade(2), P(0), P(4), P(13), Shade(2), P(3), P(7), P(16),
        Shade(1), P(6), P(5), P(4), Shade(1), P(6), P(4), P(7),
    T(5), T(9), T(8), 16,
        Shade(1), P(5), P(9), P(8), Shade(1), P(5), P(8), P(4), Shade(2), P(1), P(14), P(5), Shade(2), P(13), P(0), P(4),
    T(6), T(10), T(9), 16,
        Shade(1), P(6), P(10), P(9), Shade(1), P(6), P(9), P(5), Shade(2), P(2), P(15), P(6), Shade(2), P(14), P(1), P(5),
    T(10), T(6), T(7), 16,
        Shade(1), P(10), P(6), P(7), Shade(1), P(10), P(7), P(11), Shade(2), P(2), P(6), P(15), Shade(2), P(16), P(7), P(3),
    T(7), T(4), T(8), 16,
        Shade(1), P(7), P(4), P(8), Shade(1), P(7), P(8), P(11), Shade(2), P(7), P(16), P(3), Shade(2), P(13), P(4), P(0),
    T(9), T(12), T(8), 4, Shade(2), P(9), P(12), P(8),
    T(10), T(12), T(9), 4, Shade(2), P(10), P(12), P(9),
    T(8), T(12), T(11), 4, Shade(2), P(8), P(12), P(11),
    T(12), T(10), T(11), 4, Shade(2), P(12), P(10), P(11),
});

inline constexpr auto kModel6 = std::to_array<std::uint8_t>({
    0x8A, 0x37, 70, 70, 20, 91,  // reserved, L, B, H, program length
    L(38), M(41), S(30), M(38), S(0), L(30), M(41), S(1), L(41), M(37),
    S(30), M(41), S(2), L(30), M(37), S(3), L(37), M(34), S(30), M(37),
    S(4), L(30), M(34), S(5), L(34), M(38), S(30), M(34), S(6), L(30),
    M(38), S(7), L(0), M(5), S(30), M(0), S(8), L(30), M(5), S(9),
    L(1), M(4), S(30), M(1), S(10), L(30), M(4), S(11), L(39), M(36),
    S(33), L(39), M(40), S(30), M(39), M(33), S(12), L(30), M(40), M(33),
    S(13), L(40), M(36), S(30), M(40), M(33), S(14), L(30), M(36), M(33),
    S(15), L(36), M(35), S(30), M(36), M(33), S(16), L(30), M(35), M(33),
    S(17), L(35), M(39), S(30), M(35), M(33), S(18), L(30), M(39), M(33),
    S(19),
    20, 0, 0, 10,  // points drawn, two empty edge lists, faces
    T(3), T(0), T(6), 24,
        Shade(2), P(0), P(1), P(2), Shade(2), P(0), P(2), P(3), Shade(2), P(0), P(3), P(4), Shade(2), P(0), P(4), P(5),
        Shade(2), P(0), P(5), P(6), Shade(2), P(0), P(6), P(7),
    T(19), T(13), T(16), 24,
        Shade(0), P(12), P(13), P(14), Shade(0), P(12), P(14), P(15), Shade(0), P(12), P(15), P(16), Shade(0), P(12), P(16), P(17),
        Shade(0), P(12), P(17), P(18), Shade(0), P(12), P(18), P(19),
    T(0), T(1), T(12), 8, Shade(1), P(0), P(1), P(12), Shade(1), P(1), P(12), P(13),
    T(1), T(2), T(13), 8, Shade(2), P(1), P(2), P(13), Shade(2), P(13), P(2), P(14),
    T(2), T(3), T(14), 8, Shade(1), P(2), P(3), P(14), Shade(1), P(14), P(3), P(15),
    T(3), T(4), T(15), 8, Shade(2), P(15), P(3), P(4), Shade(2), P(15), P(4), P(16),
    T(4), T(5), T(16), 8, Shade(1), P(4), P(5), P(16), Shade(1), P(5), P(16), P(17),
    T(5), T(6), T(17), 8, Shade(2), P(5), P(6), P(17), Shade(2), P(6), P(17), P(18),
    T(6), T(7), T(18), 8, Shade(1), P(6), P(7), P(18), Shade(1), P(7), P(18), P(19),
    T(7), T(0), T(12), 8, Shade(2), P(7), P(0), P(12), Shade(2), P(7), P(12), P(19),
});

inline constexpr auto kModel7 = std::to_array<std::uint8_t>({
    0x8A, 0x37, 70, 15, 70, 149,  // reserved, L, B, H, program length
    L(34), M(37), S(33), M(34), M(33), S(0), L(37), M(33), M(33), S(1),
    L(37), M(41), S(32), S(21), M(37), S(2), L(41), M(38), S(4), L(32),
    M(41), S(30), M(4), M(30), S(3), L(34), M(38), S(31), S(20), M(34),
    S(6), L(31), M(38), S(30), M(4), M(30), S(5), L(35), M(39), S(30),
    L(36), M(40), S(29), L(35), M(38), M(30), M(30), S(30), L(37), M(40),
    M(29), M(29), S(29), M(30), S(9), M(30), M(9), S(7), L(9), M(29),
    M(9), S(8), L(35), M(40), S(10), L(40), M(38), S(27), L(9), M(4),
    M(27), M(27), S(11), L(40), M(39), S(30), M(35), M(35), M(6), M(6),
    S(12), L(38), M(39), M(38), M(12), M(12), M(12), M(12), S(12), L(30),
    M(36), M(36), M(2), M(2), S(13), L(40), M(41), M(41), M(13), M(13),
    M(13), M(13), S(13), L(4), M(0), S(30), M(4), S(14), L(30), M(33),
    S(15), M(20), S(16), M(15), S(17), L(14), M(20), S(18), M(14), S(19),
    L(30), M(20), S(22), M(20), M(22), S(20), L(4), M(1), S(30), M(4),
    S(22), L(30), M(33), S(23), M(21), S(24), M(23), S(25), L(22), M(21),
    S(26), M(22), S(27), L(30), M(21), S(30), M(21), M(30), S(21),
    28, 0, 0, 13,  // points drawn, two empty edge lists, faces
    T(2), T(4), T(0), 36,
        Shade(1), P(1), P(2), P(3), Shade(1), P(1), P(3), P(4), Shade(1), P(1), P(4), P(5), Shade(1), P(1), P(5), P(6),
        Shade(1), P(1), P(6), P(0), Shade(2), P(15), P(17), P(19), Shade(2), P(19), P(14), P(15), Shade(2), P(23), P(22), P(27),
        Shade(2), P(23), P(25), P(27),
    T(0), T(7), T(8), 8, Shade(2), P(0), P(1), P(7), Shade(2), P(1), P(7), P(8),
    T(4), T(11), T(5), 4, Shade(1), P(4), P(5), P(11),
    T(4), T(3), T(11), 4, Shade(2), P(3), P(4), P(11),
    T(11), T(8), T(7), 4, Shade(2), P(7), P(8), P(11),
    T(11), T(7), T(5), 4, Shade(0), P(5), P(11), P(7),
    T(11), T(3), T(8), 4, Shade(0), P(11), P(8), P(3),
    T(5), T(12), T(6), 4, Shade(2), P(5), P(6), P(12),
    T(5), T(7), T(12), 4, Shade(1), P(5), P(7), P(12),
    T(13), T(8), T(3), 4, Shade(1), P(3), P(8), P(13),
    T(2), T(13), T(3), 4, Shade(2), P(2), P(3), P(13),
    T(0), T(6), T(7), 8, Shade(1), P(0), P(6), P(12), Shade(1), P(0), P(7), P(12),
    T(8), T(2), T(1), 8, Shade(1), P(1), P(2), P(13), Shade(1), P(1), P(8), P(13),
});

// Kinds 8 and 9 belong to no object: an empty box without faces.
inline constexpr auto kModelUnused = std::to_array<std::uint8_t>({
    0x8A, 0x37, 0, 0, 0, 0, 0, 0, 0, 0,
});
// clang-format on

}  // namespace model_detail

constexpr int kModelKinds = 10;
// One description per Kind.
inline constexpr std::array<std::span<const std::uint8_t>, kModelKinds> kModelTable = {
    model_detail::kModel0,      model_detail::kModel1, model_detail::kModel2,
    model_detail::kModel3,      model_detail::kModel4, model_detail::kModel5,
    model_detail::kModel6,      model_detail::kModel7, model_detail::kModelUnused,
    model_detail::kModelUnused,
};

// A decoded description holds at most this many faces and triangles (the
// table's largest has 14 faces and 28 triangles).
constexpr std::size_t kMaxModelFaces = 16;
constexpr std::size_t kMaxModelTriangles = 32;

// True when `description` is well formed: every field within the bytes, the
// program's and faces' points inside the working points (faces inside the
// projected ones), shades inside kShadeTable, nothing left over, and its faces
// and triangles within what a ModelShape holds.
constexpr bool IsValidModel(std::span<const std::uint8_t> d) {
  std::size_t i = 6;
  if (d.size() < i) return false;
  i += d[5];  // program
  if (i + 3 > d.size()) return false;
  const int n = d[i++];
  if (n > static_cast<int>(kModelPointCount)) return false;
  for (int list = 0; list < 2; ++list) {
    i += 1 + 2 * std::size_t{d[i]};
    if (i >= d.size()) return false;
  }
  const std::size_t faces = d[i++];
  if (faces > kMaxModelFaces) return false;
  std::size_t triangles = 0;
  for (std::size_t f = 0; f < faces; ++f) {
    if (i + 4 > d.size()) return false;
    for (int k = 0; k < 3; ++k) {
      if (d[i + k] % 4 != 0 || d[i + k] / 4 >= n) return false;
    }
    const std::size_t end = i + 4 + d[i + 3];
    if (end > d.size()) return false;
    i += 4;
    while (i < end) {
      if ((d[i] & 0x80) == 0) {
        ++i;
        continue;
      }
      if (i + 4 > end || (d[i] & 0x7F) >= static_cast<int>(kShadeTable.size())) return false;
      for (int k = 1; k <= 3; ++k) {
        if (d[i + k] % 2 != 0 || d[i + k] / 2 >= n) return false;
      }
      if (++triangles > kMaxModelTriangles) return false;
      i += 4;
    }
  }
  return i == d.size();
}

// A triangle item: its FillPattern and three projected points.
struct ModelTriangle {
  std::uint8_t pattern;
  std::array<std::uint8_t, 3> points;
};

// A face: three projected test points, whose turn on the screen decides
// whether it is drawn, and its triangles, `count` of the shape's from `first`.
struct ModelFace {
  std::array<std::uint8_t, 3> test;
  std::uint8_t first, count;
};

// A description decoded: the fields DrawModel walks, point numbers as numbers
// and shades as patterns. The program and the edge lists stay spans into the
// description's bytes. Nothing draws the edge lists or a face's references
// into them.
struct ModelShape {
  std::uint8_t l, b, h;  // box half-extents
  std::span<const std::uint8_t> program;
  std::uint8_t drawn;                                     // points 0..drawn-1 are projected
  std::span<const std::uint8_t> firstEdges, secondEdges;  // two bytes an entry
  std::uint8_t faceCount, triangleCount;
  std::array<ModelFace, kMaxModelFaces> faces;
  std::array<ModelTriangle, kMaxModelTriangles> triangles;

  constexpr std::span<const ModelFace> Faces() const { return {faces.data(), faceCount}; }
  constexpr std::span<const ModelTriangle> TrianglesOf(const ModelFace& face) const {
    return {triangles.data() + face.first, face.count};
  }
};

// Decodes a description that IsValidModel accepts; the shape refers to its
// bytes.
constexpr ModelShape DecodeModel(std::span<const std::uint8_t> d) {
  ModelShape shape{};
  shape.l = d[2];
  shape.b = d[3];
  shape.h = d[4];
  std::size_t i = 6;
  shape.program = d.subspan(i, d[5]);
  i += d[5];
  shape.drawn = d[i++];
  for (std::span<const std::uint8_t>* list : {&shape.firstEdges, &shape.secondEdges}) {
    *list = d.subspan(i + 1, 2 * std::size_t{d[i]});
    i += 1 + list->size();
  }
  const int faces = d[i++];
  for (int f = 0; f < faces; ++f) {
    ModelFace& face = shape.faces[shape.faceCount++];
    for (std::size_t k = 0; k < 3; ++k) face.test[k] = static_cast<std::uint8_t>(d[i + k] / 4);
    face.first = shape.triangleCount;
    const std::size_t end = i + 4 + d[i + 3];
    for (i += 4; i < end;) {
      if ((d[i] & 0x80) == 0) {  // an edge reference
        ++i;
        continue;
      }
      ModelTriangle& t = shape.triangles[shape.triangleCount++];
      t.pattern = kShadeTable[d[i] & 0x7F];
      for (std::size_t k = 0; k < 3; ++k) t.points[k] = static_cast<std::uint8_t>(d[i + 1 + k] / 2);
      i += 4;
    }
    face.count = static_cast<std::uint8_t>(shape.triangleCount - face.first);
  }
  return shape;
}

// Every Kind's shape, decoded from kModelTable at compile time.
extern const std::array<ModelShape, kModelKinds> kModelShapes;

// Draws one object of `shape`: its orientation angles, its centre (viewX,
// viewY, viewZ) in camera space after the view turn, and the frame's
// PlayerPitch and ViewDirection. Expects RotCamYaw and RotCamRoll set for the
// frame. Fills RotObjRoll, RotObjYaw, RotObjPitch (and RotView for a side or
// rear view), ModelPoints and FillPattern. Faces whose test points run
// counterclockwise on the screen, or use a point too near to project, are left
// out, as are triangles with such a point.
void DrawModel(DrawingRecord& d, RotationRegisters& rot, const ModelShape& shape,
               std::uint16_t pitch, std::uint16_t yaw, std::uint16_t roll, std::int16_t viewX,
               std::int16_t viewY, std::uint16_t viewZ, std::uint16_t playerPitch,
               std::uint16_t viewDirection);
// The same for a description that IsValidModel accepts, decoded first.
void DrawModel(DrawingRecord& d, RotationRegisters& rot, std::span<const std::uint8_t> description,
               std::uint16_t pitch, std::uint16_t yaw, std::uint16_t roll, std::int16_t viewX,
               std::int16_t viewY, std::uint16_t viewZ, std::uint16_t playerPitch,
               std::uint16_t viewDirection);

}  // namespace kestrane
