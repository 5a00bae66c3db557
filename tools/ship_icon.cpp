// Draws the program's icon: the first computer ship, through the battle's own
// renderer (DrawModel into the view buffer, presented on the emulated CGA
// screen and shown at the monitor's 4:3 shape, as a screenshot is), cut to a
// square around the ship and scaled down to each size asked for. The ship's
// outline, drawn the same way with every face white, is the opacity.
//
//   ship_icon SIZE OUT.png [SIZE OUT.png]...
//   ship_icon --header SIZE OUT.h   (the pixels as a C++ array, for the window)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "maths/trig.h"
#include "platform/display.h"
#include "platform/pc.h"
#include "platform/png.h"
#include "render/models.h"
#include "render/screen.h"
#include "state/world.h"

namespace {

using namespace kestrane;

// From ahead and a little above, turned and banked a little; near enough
// that the 256-pixel icon is cut from at least as many pixels.
constexpr std::uint16_t kPitch = 180, kYaw = 1898, kRoll = 40;
constexpr std::uint16_t kDistance = 300;

using Picture = std::vector<std::uint32_t>;  // kScaledWidth x kScaledHeight, 0xRRGGBB

// The description with every triangle white: it covers what the model covers.
std::vector<std::uint8_t> AllWhite(std::span<const std::uint8_t> d) {
  std::vector<std::uint8_t> out(d.begin(), d.end());
  std::size_t i = 6 + std::size_t{d[5]} + 1;  // past the program and the points drawn
  for (int list = 0; list < 2; ++list) i += 1 + 2 * std::size_t{out[i]};
  const int faces = out[i++];
  for (int f = 0; f < faces; ++f) {
    const std::size_t end = i + 4 + out[i + 3];
    for (i += 4; i < end;) {
      if (out[i] & 0x80) {
        out[i] = 0x80 | 2;
        i += 4;
      } else {
        ++i;
      }
    }
  }
  return out;
}

// True when the view buffer's edge has a lit pixel: the model does not fit.
bool TouchesTheEdge(const DrawingRecord& d) {
  for (int y = 0; y < kViewHeight; ++y) {
    const std::uint8_t* row = &d.ViewBuffer[kViewBytesPerRow * static_cast<std::size_t>(y)];
    const bool edgeRow = y == 0 || y == kViewHeight - 1;
    if ((row[0] & kPixelMask[0]) || (row[kViewBytesPerRow - 1] & kPixelMask[7])) return true;
    if (edgeRow && std::any_of(row, row + kViewBytesPerRow, [](std::uint8_t b) { return b != 0; }))
      return true;
  }
  return false;
}

// What the monitor shows of the model alone in the view window; `cut` tells
// whether the window's edge cut it.
Picture Show(DrawingRecord& d, std::span<const std::uint8_t> description, bool& cut) {
  Pc pc(Clock::Kind::Virtual, 12 * 3600);
  SetGraphicsMode(pc);
  RotationRegisters rot{};
  SinCos(0, rot.RotCamPitch);
  SinCos(0, rot.RotCamYaw);
  SinCos(0, rot.RotCamRoll);
  DrawModel(d, rot, description, kPitch, kYaw, kRoll, 0, 0, kDistance, 0, 0);
  cut = TouchesTheEdge(d);
  PresentView(pc, d);
  Picture frame(kDisplayPixels);
  Picture shown(static_cast<std::size_t>(kScaledWidth) * kScaledHeight);
  RenderDisplay(pc.video(), pc.Now(), std::span<std::uint32_t, kDisplayPixels>(frame));
  ScaleTo43(std::span<const std::uint32_t, kDisplayPixels>(frame),
            std::span<std::uint32_t, kScaledWidth * kScaledHeight>(shown));
  return shown;
}

// The square (left, top, side) around every pixel of `outline` that is lit.
struct Square {
  int left, top, side;
};

Square Around(const Picture& outline) {
  int left = kScaledWidth, right = -1, top = kScaledHeight, bottom = -1;
  for (int y = 0; y < kScaledHeight; ++y) {
    for (int x = 0; x < kScaledWidth; ++x) {
      if (outline[static_cast<std::size_t>(y * kScaledWidth + x)] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  const int side = std::max(right - left, bottom - top) + 1;
  const int margined = side + side / 16;  // room at the edges
  return {(left + right + 1 - margined) / 2, (top + bottom + 1 - margined) / 2, margined};
}

// How much of each picture pixel along one axis falls into each of `size`
// equal parts of the `length` pixels from `start`, as fractions of the part.
struct Share {
  int pixel;
  double weight;
};

std::vector<std::vector<Share>> Shares(int start, int length, int size) {
  std::vector<std::vector<Share>> parts(static_cast<std::size_t>(size));
  const double step = static_cast<double>(length) / size;
  for (int i = 0; i < size; ++i) {
    const double from = i * step;
    const double to = from + step;
    for (int p = static_cast<int>(from); p < to; ++p) {
      const double weight = std::min<double>(p + 1, to) - std::max<double>(p, from);
      if (weight > 0) parts[static_cast<std::size_t>(i)].push_back({start + p, weight / step});
    }
  }
  return parts;
}

// RGBA pixels of the icon at `size`: each one the picture's mean over its
// part of the square, weighted by the outline's cover, which is its opacity.
std::vector<std::uint8_t> Scale(const Picture& picture, const Picture& outline, Square square,
                                int size) {
  const auto columns = Shares(square.left, square.side, size);
  const auto rows = Shares(square.top, square.side, size);
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  for (const auto& row : rows) {
    for (const auto& column : columns) {
      double cover = 0, red = 0, green = 0, blue = 0;
      for (const Share& y : row) {
        for (const Share& x : column) {
          if (x.pixel < 0 || y.pixel < 0 || x.pixel >= kScaledWidth || y.pixel >= kScaledHeight)
            continue;
          const std::size_t at = static_cast<std::size_t>(y.pixel * kScaledWidth + x.pixel);
          const double weight = x.weight * y.weight * (outline[at] & 0xFF) / 255.0;
          cover += weight;
          red += weight * (picture[at] >> 16 & 0xFF);
          green += weight * (picture[at] >> 8 & 0xFF);
          blue += weight * (picture[at] & 0xFF);
        }
      }
      const auto byte = [](double v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
      };
      const double mean = cover > 0 ? 1 / cover : 0;
      rgba.insert(rgba.end(),
                  {byte(red * mean), byte(green * mean), byte(blue * mean), byte(cover * 255)});
    }
  }
  return rgba;
}

}  // namespace

// The window's icon: kShipIconSize and kShipIcon, its RGBA pixels.
bool WriteHeader(const char* path, int size, const std::vector<std::uint8_t>& rgba) {
  std::FILE* out = std::fopen(path, "w");
  if (!out) return false;
  std::fprintf(out,
               "#pragma once\n// Drawn by tools/ship_icon.\n#include <cstdint>\n\n"
               "namespace kestrane {\n\ninline constexpr int kShipIconSize = %d;\n"
               "inline constexpr std::uint8_t kShipIcon[] = {",
               size);
  for (std::size_t i = 0; i < rgba.size(); ++i)
    std::fprintf(out, "%s%u,", i % 16 == 0 ? "\n" : "", static_cast<unsigned>(rgba[i]));
  std::fprintf(out, "\n};\n\n}  // namespace kestrane\n");
  return std::fclose(out) == 0;
}

int main(int argc, char** argv) {
  const bool header = argc == 4 && std::string(argv[1]) == "--header";
  if (!header && (argc < 3 || argc % 2 == 0)) {
    std::fprintf(stderr,
                 "usage: ship_icon SIZE OUT.png [SIZE OUT.png]...\n"
                 "       ship_icon --header SIZE OUT.h\n");
    return 2;
  }
  const auto model = kModelTable[kTemplates[kShipTemplateA].Kind];
  bool cut = false;
  DrawingRecord drawing;  // both pictures drawn as by the game, one after the other
  const Picture picture = Show(drawing, model, cut);
  const Picture outline = Show(drawing, AllWhite(model), cut);
  if (cut) {
    std::fprintf(stderr, "ship_icon: the ship does not fit the view at distance %d\n", kDistance);
    return 1;
  }
  const Square square = Around(outline);
  for (int a = header ? 2 : 1; a < argc; a += 2) {
    const int size = std::atoi(argv[a]);
    if (size < 1 || size > square.side) {
      std::fprintf(stderr, "ship_icon: size %s is not 1..%d\n", argv[a], square.side);
      return 2;
    }
    const std::vector<std::uint8_t> rgba = Scale(picture, outline, square, size);
    if (header ? !WriteHeader(argv[a + 1], size, rgba)
               : !WritePng(argv[a + 1], size, size, rgba, PngPixels::Rgba)) {
      std::fprintf(stderr, "ship_icon: cannot write %s\n", argv[a + 1]);
      return 1;
    }
  }
  return 0;
}
