// Draws every model Kind through DrawModel at a grid of orientations and
// distances and writes one grey-scale PNG contact sheet: one row per Kind,
// one column per (distance, orientation), each cell the middle 256 columns of
// the view buffer.
//
//   model_viewer [OUT.png]     (default models.png)
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "maths/trig.h"
#include "render/models.h"
#include "render/screen.h"

namespace {

using namespace kestrane;

struct Orientation {
  std::uint16_t pitch, yaw, roll;
};

constexpr Orientation kOrientations[] = {{0, 0, 0}, {0, 512, 0}, {180, 300, 0}, {1850, 1100, 300}};
constexpr std::uint16_t kDistances[] = {400, 800, 2000};
constexpr int kCellWidth = 256;
// Splits the columns left out evenly between both sides.
constexpr int kCellLeft = (kViewWidth - kCellWidth) / 2;
constexpr int kBorder = 2;

}  // namespace

int main(int argc, char** argv) {
  // A lone argument with a leading dash gets the usage text, so that --help does not become a file
  // name.
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(stderr, "usage: model_viewer [OUT.png]  (default models.png)\n");
    return 2;
  }
  const char* path = argc > 1 ? argv[1] : "models.png";
  // 3 distances times 4 orientations make 12 columns. Each cell brings the border on its left and
  // one more closes the sheet, so the width is 12 * 258 + 2 = 3098 pixels.
  constexpr int kColumns = static_cast<int>(std::size(kDistances) * std::size(kOrientations));
  constexpr int kWidth = kColumns * (kCellWidth + kBorder) + kBorder;
  constexpr int kHeight = kModelKinds * (kViewHeight + kBorder) + kBorder;
  // Grey to begin with; the cells are overwritten in pure black and white, so what stays grey is
  // the borders.
  std::vector<std::uint8_t> sheet(static_cast<std::size_t>(kWidth) * kHeight, 0x60);

  DrawingRecord d;
  RotationRegisters rot{};
  // The camera angles stay 0 for the whole sheet, so cells in a row differ only by the model's own
  // angles and distance.
  SinCos(0, rot.RotCamPitch);
  SinCos(0, rot.RotCamYaw);
  SinCos(0, rot.RotCamRoll);
  for (int kind = 0; kind < kModelKinds; ++kind) {
    int column = 0;
    for (const std::uint16_t distance : kDistances) {
      for (const Orientation& o : kOrientations) {
        d.ViewBuffer.fill(0);
        DrawModel(d, rot, kModelShapes[static_cast<std::size_t>(kind)], o.pitch, o.yaw, o.roll, 0,
                  0, distance, 0, 0);
        const int left = kBorder + column * (kCellWidth + kBorder);
        const int top = kBorder + kind * (kViewHeight + kBorder);
        for (int y = 0; y < kViewHeight; ++y) {
          for (int x = 0; x < kCellWidth; ++x) {
            // The view buffer holds eight pixels to a byte: for vx = 19 that is byte 2 of the row
            // and mask 3.
            const int vx = kCellLeft + x;
            const bool lit =
                (d.ViewBuffer[kViewBytesPerRow * static_cast<std::size_t>(y) + (vx >> 3)] &
                 kPixelMask[vx & 7]) != 0;
            sheet[static_cast<std::size_t>(top + y) * kWidth + static_cast<std::size_t>(left + x)] =
                lit ? 0xFF : 0x00;
          }
        }
        // Counted across both loops, so the orientation changes fastest: the second distance with
        // the second orientation lands in column 5, counting from 0.
        ++column;
      }
    }
  }

  png_image image;
  // libpng's simplified interface needs the structure zeroed and the version set before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_GRAY;
  if (!png_image_write_to_file(&image, path, 0, sheet.data(), kWidth, nullptr)) {
    std::fprintf(stderr, "model_viewer: cannot write %s: %s\n", path, image.message);
    return 1;
  }
  std::fprintf(stderr, "model_viewer: wrote %s (%d x %d)\n", path, kWidth, kHeight);
  return 0;
}
