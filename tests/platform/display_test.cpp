// The display renderer, the text font and the PNG screenshots.
#include "platform/display.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/font.h"
#include "platform/pc.h"
#include "platform/png.h"
#include "platform/video.h"
#include "support/scratch.h"

namespace kestrane {
namespace {

using Frame = std::vector<std::uint32_t>;

// The vector is sized before the call because the span has a fixed extent and cannot grow it.
// Whether the picture blinks, which RenderDisplay returns, is dropped here.
Frame Render(const Video& video, Micros now) {
  Frame frame(kDisplayPixels);
  RenderDisplay(video, now, std::span<std::uint32_t, kDisplayPixels>(frame));
  return frame;
}

std::uint32_t At(const Frame& frame, int x, int y) {
  return frame[static_cast<std::size_t>(y * kDisplayWidth + x)];
}

// A cell takes two bytes, the character code and then its attribute, and cells run row by row.
// Column 3 of row 0 is therefore bytes 6 and 7.
void PutCell(Video& video, int column, int row, std::uint8_t code, std::uint8_t attribute) {
  const auto cell = static_cast<std::size_t>(row * Video::kTextColumns + column) * 2;
  video.memory()[cell] = code;
  video.memory()[cell + 1] = attribute;
}

// Each pixel of the cell is `fg` where `bits(line)` has it set, else `bg`.
template <typename Bits>
void ExpectCell(const Frame& frame, int column, int row, std::uint32_t fg, std::uint32_t bg,
                Bits bits) {
  for (int line = 0; line < 8; ++line) {
    for (int x = 0; x < 8; ++x) {
      // Bit 7 is the leftmost pixel, so the mask moves right as x grows.
      const bool on = (bits(line) & (0x80 >> x)) != 0;
      ASSERT_EQ(At(frame, column * 8 + x, row * 8 + line), on ? fg : bg)
          << "cell " << column << "," << row << " line " << line << " pixel " << x;
    }
  }
}

constexpr Micros kFrame = Video::kFramePeriod;

// Each test starts in text mode with the cursor hidden, so whatever blinks is something the test
// itself put there.
class TextDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    video.SetMode(Video::kTextMode);
    video.cursorStart = 0x20;  // hidden unless a test shows it
  }
  Video video;
};

TEST_F(TextDisplay, CellShowsItsGlyphInItsColours) {
  // The low four bits of the attribute choose the text colour and bits 4 to 6 the background: 0x1E
  // is colour 14 on colour 1.
  PutCell(video, 79, 24, 'A', 0x1E);  // yellow on blue, in the last cell
  PutCell(video, 3, 2, 0xC9, 0x4F);   // a box corner, white on red
  const Frame frame = Render(video, 0);
  ExpectCell(frame, 79, 24, kCgaPalette[14], kCgaPalette[1],
             [](int line) { return kFont['A'][line]; });
  ExpectCell(frame, 3, 2, kCgaPalette[15], kCgaPalette[4],
             [](int line) { return kFont[0xC9][line]; });
  // The mode set leaves blanks in light grey on black.
  ExpectCell(frame, 0, 0, kCgaPalette[7], kCgaPalette[0], [](int) { return 0; });
}

TEST_F(TextDisplay, BlinkingTextHidesHalfTheTimeOverItsBackground) {
  // 0xCE is 0x4E with bit 7 set, and that bit makes the text blink. The neighbouring cell without
  // it must stay visible in both phases.
  PutCell(video, 10, 5, 'X', 0xCE);  // blinking yellow on red (background bits 4-6)
  PutCell(video, 11, 5, 'X', 0x4E);  // the same, not blinking
  const auto glyph = [](int line) { return kFont['X'][line]; };
  const auto blank = [](int) { return 0; };
  struct Case {
    Micros now;
    bool shown;
  };
  // Text is shown for 16 frames and hidden for the next 16. The cases sit on both sides of each
  // change, and one halfway through frame 31 shows that a started frame still belongs to its
  // phase.
  for (const Case c : {Case{0, true}, Case{15 * kFrame, true}, Case{16 * kFrame, false},
                       Case{31 * kFrame + kFrame / 2, false}, Case{32 * kFrame, true}}) {
    SCOPED_TRACE(c.now);
    const Frame frame = Render(video, c.now);
    if (c.shown) {
      ExpectCell(frame, 10, 5, kCgaPalette[14], kCgaPalette[4], glyph);
    } else {
      ExpectCell(frame, 10, 5, kCgaPalette[14], kCgaPalette[4], blank);
    }
    ExpectCell(frame, 11, 5, kCgaPalette[14], kCgaPalette[4], glyph);
  }
}

TEST_F(TextDisplay, CursorTakesItsShapeAndBlinks) {
  // A space has no pixels of its own, so all that lights up in this cell is the cursor, in the
  // cell's text colour.
  PutCell(video, 7, 3, ' ', 0x1A);  // light green on blue
  video.cursorColumn = 7;
  video.cursorRow = 3;
  struct Case {
    std::uint8_t start, end;
    std::uint8_t lines;  // bit n: scan line n is covered
  };
  for (const Case c : {Case{6, 7, 0xC0}, Case{0, 7, 0xFF}, Case{3, 3, 0x08}, Case{7, 1, 0x83},
                       Case{0x20 | 6, 7, 0x00}, Case{0x0E, 0x0F, 0x00}}) {
    SCOPED_TRACE(testing::Message() << int(c.start) << ".." << int(c.end));
    video.cursorStart = c.start;
    video.cursorEnd = c.end;
    const auto covered = [&](int line) { return (c.lines >> line) & 1 ? 0xFF : 0x00; };
    ExpectCell(Render(video, 0), 7, 3, kCgaPalette[10], kCgaPalette[1], covered);
    // The cursor is shown for 8 frames and then hidden, twice as fast as blinking text. Frames 7
    // and 8 are the two sides of the change.
    ExpectCell(Render(video, 7 * kFrame), 7, 3, kCgaPalette[10], kCgaPalette[1], covered);
    ExpectCell(Render(video, 8 * kFrame), 7, 3, kCgaPalette[10], kCgaPalette[1],
               [](int) { return 0; });
  }
}

// The host draws again on a new blink phase only when something blinks.
TEST_F(TextDisplay, SaysWhetherThePictureBlinks) {
  Frame frame(kDisplayPixels);
  const auto render = [&] {
    return RenderDisplay(video, 0, std::span<std::uint32_t, kDisplayPixels>(frame));
  };
  EXPECT_FALSE(render());
  PutCell(video, 40, 12, 'B', 0x8F);
  EXPECT_TRUE(render());
  PutCell(video, 40, 12, 'B', 0x0F);
  video.cursorStart = 6;
  EXPECT_TRUE(render());
  // The cursor start still asks for a visible cursor, but graphics mode draws none, so nothing
  // blinks.
  video.SetMode(Video::kGraphicsMode);
  EXPECT_FALSE(render());
}

// A sleeping host wakes for the next blink phase of what it shows, and for
// nothing when nothing blinks.
TEST_F(TextDisplay, APictureNamesTheMomentItChangesByItself) {
  DisplayPicture picture;
  picture.Update(video, 3 * kFrame);
  // -1 means that the picture will not change by itself.
  EXPECT_EQ(picture.NextChange(), -1);
  video.cursorStart = 6;
  picture.Update(video, 3 * kFrame);
  EXPECT_EQ(picture.NextChange(), 8 * kFrame);
  picture.Update(video, 8 * kFrame);
  // An update exactly on a change must name the following one; naming frame 8 again would wake the
  // host at once.
  EXPECT_EQ(picture.NextChange(), 16 * kFrame);
  video.cursorStart = 0x20 | 6;
  PutCell(video, 0, 0, 'B', 0x8F);  // blinking text
  picture.Update(video, 17 * kFrame);
  // The answer is the next multiple of 8 frames even when only text blinks, although text hidden
  // since frame 16 does not return until frame 32.
  EXPECT_EQ(picture.NextChange(), 24 * kFrame);
}

TEST(GraphicsDisplay, RowsComeFromTheirBanks) {
  Video video;
  video.SetMode(Video::kGraphicsMode);
  struct Case {
    std::size_t offset;
    int x, y;
  };
  // Even rows are stored from offset 0 and odd rows from 0x2000, 80 bytes to a row and 8 pixels to
  // a byte. Offset 0x2000 + 80 * 3 + 2 is thus row 3 * 2 + 1 = 7, starting at x = 2 * 8 = 16.
  const Case cases[] = {{0, 0, 0},
                        {0x2000, 0, 1},
                        {80, 0, 2},
                        {0x2000 + 80 * 3 + 2, 16, 7},
                        {80 * 99 + 79, 632, 198},
                        {0x2000 + 80 * 99 + 79, 632, 199}};
  for (const Case& c : cases) video.memory()[c.offset] = 0x81;  // leftmost and rightmost of a byte
  const Frame frame = Render(video, 0);
  std::set<std::pair<int, int>> lit;
  for (const Case& c : cases) {
    lit.insert({c.x, c.y});
    lit.insert({c.x + 7, c.y});
  }
  // The whole picture is compared, not just the lit pixels, so a byte that also shows up in a
  // wrong place fails the test.
  for (int y = 0; y < kDisplayHeight; ++y) {
    for (int x = 0; x < kDisplayWidth; ++x) {
      ASSERT_EQ(At(frame, x, y), lit.count({x, y}) ? kCgaPalette[15] : kCgaPalette[0])
          << x << "," << y;
    }
  }
}

TEST(ScaleTo43, EveryRowKeepsAnEvenHeight) {
  // Each source row its own grey, so every output row can be traced back.
  Frame frame(kDisplayPixels);
  for (int y = 0; y < kDisplayHeight; ++y) {
    for (int x = 0; x < kDisplayWidth; ++x)
      frame[static_cast<std::size_t>(y * kDisplayWidth + x)] =
          static_cast<std::uint32_t>(y) * 0x010101u;
  }
  std::vector<std::uint32_t> out(static_cast<std::size_t>(kScaledWidth) * kScaledHeight);
  ScaleTo43(std::span<const std::uint32_t, kDisplayPixels>(frame),
            std::span<std::uint32_t, kScaledWidth * kScaledHeight>(out));
  std::vector<int> pureRows(kDisplayHeight);
  int previous = 0;
  for (int y = 0; y < kScaledHeight; ++y) {
    const std::uint32_t pixel = out[static_cast<std::size_t>(y * kScaledWidth)];
    // The source rows are uniform, so the two ends of an output row must match.
    ASSERT_EQ(pixel, out[static_cast<std::size_t>(y * kScaledWidth + kScaledWidth - 1)]);
    const int grey = static_cast<int>(pixel & 0xFF);
    ASSERT_EQ(pixel, static_cast<std::uint32_t>(grey) * 0x010101u);
    // Rows go down in order, a blend lying between two neighbouring rows.
    ASSERT_GE(grey, previous);
    // A step of more than one would mean that a source row had been skipped.
    ASSERT_LE(grey, previous + 1);
    previous = grey;
    // Neighbouring greys differ by one, so a blend of two rows has the grey of one of them and is
    // counted there. The counts therefore cover every output row.
    ++pureRows[static_cast<std::size_t>(grey)];
  }
  EXPECT_EQ(out.front(), frame.front());
  EXPECT_EQ(out.back(), frame.back());
  for (int y = 0; y < kDisplayHeight; ++y) {
    EXPECT_GE(pureRows[static_cast<std::size_t>(y)], 2) << "row " << y;
    EXPECT_LE(pureRows[static_cast<std::size_t>(y)], 3) << "row " << y;
  }
}

// ---------------------------------------------------------------- font

TEST(Font, EveryCodeButTheBlanksHasItsOwnGlyph) {
  std::set<Glyph> seen;
  for (int code = 0; code < 256; ++code) {
    const Glyph& glyph = kFont[static_cast<std::size_t>(code)];
    const bool blank = code == 0 || code == ' ' || code == 255;
    bool empty = true;
    for (const auto row : glyph) empty = empty && row == 0;
    EXPECT_EQ(empty, blank) << "code " << code;
    if (!blank) {
      // The insertion fails if an earlier code has the same eight rows, which would make two
      // characters look alike on the screen.
      EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats another glyph";
    }
  }
}

// Box lines meet the cell's edges where the neighbouring cells' lines do:
// single through columns 3-4 / row 3, double through columns 1-2 and 5-6 /
// rows 2 and 4.
TEST(Font, BoxLinesJoinAcrossCells) {
  struct Box {
    std::uint8_t code;
    int up, down, left, right;  // 0 none, 1 single, 2 double
  };
  constexpr Box kBoxes[] = {
      {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
      {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
      {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
      {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
      {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
      {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
      {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
      {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
      {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
      {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
  };
  // Indexed by the kind of line. 0x18 lights columns 3 and 4, and 0x66 lights columns 1, 2, 5 and
  // 6.
  constexpr std::uint8_t kAcross[] = {0x00, 0x18, 0x66};  // the top or bottom row's bits
  constexpr std::uint8_t kAlong[] = {0x00, 0x08, 0x14};   // bit n: row n lit at a side edge
  for (const Box& box : kBoxes) {
    SCOPED_TRACE(testing::Message() << "code " << std::hex << int(box.code));
    const Glyph& g = kFont[box.code];
    EXPECT_EQ(g[0], kAcross[box.up]);
    EXPECT_EQ(g[7], kAcross[box.down]);
    // Gathers the outermost column on each side into one byte, with bit n for row n. For 0xC9,
    // double down and double right, the left edge is 0 and the right edge has rows 2 and 4, which
    // is 0x14.
    std::uint8_t leftEdge = 0, rightEdge = 0;
    for (int row = 0; row < 8; ++row) {
      if (g[static_cast<std::size_t>(row)] & 0x80)
        leftEdge = static_cast<std::uint8_t>(leftEdge | (1 << row));
      if (g[static_cast<std::size_t>(row)] & 0x01)
        rightEdge = static_cast<std::uint8_t>(rightEdge | (1 << row));
    }
    EXPECT_EQ(leftEdge, kAlong[box.left]);
    EXPECT_EQ(rightEdge, kAlong[box.right]);
  }
}

// ---------------------------------------------------------------- PNG

struct Image {
  int width = 0, height = 0;
  // Rows are packed without padding, at three bytes a pixel, or four when the image was read or
  // written as RGBA.
  std::vector<std::uint8_t> rgb;
};

bool ReadPng(const std::string& path, Image& image, PngPixels format = PngPixels::Rgb) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  // The format has to be set between the two read calls: the first fills in the file's own format,
  // and both PNG_IMAGE_SIZE and the second go by the one set here.
  png.format = format == PngPixels::Rgba ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  return png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

class PngFiles : public ::testing::Test {
 protected:
  test::ScratchDir scratch;
};

TEST_F(PngFiles, WrittenPixelsReadBack) {
  for (const auto& [format, bytes] :
       {std::pair{PngPixels::Rgb, 3}, std::pair{PngPixels::Rgba, 4}}) {
    Image written{3, 2, {}};
    // The largest value is 23 * 10 + 1 = 231, so no two bytes are equal and a swapped channel or
    // row would be noticed.
    for (int i = 0; i < 6 * bytes; ++i)
      written.rgb.push_back(static_cast<std::uint8_t>(i * 10 + 1));
    const std::string path = (scratch.path() / ("small" + std::to_string(bytes) + ".png")).string();
    ASSERT_TRUE(WritePng(path, written.width, written.height, written.rgb, format));
    Image read;
    ASSERT_TRUE(ReadPng(path, read, format));
    EXPECT_EQ(read.width, 3);
    EXPECT_EQ(read.height, 2);
    EXPECT_EQ(read.rgb, written.rgb) << bytes;
  }
}

TEST_F(PngFiles, BadSizesAndPlacesWriteNothing) {
  // Twelve bytes are exactly a 2 by 2 RGB image. They are too few for 3 by 2, which needs 18, and
  // for 2 by 2 RGBA, which needs 16. The last call has enough data and fails only because its
  // directory is missing.
  const std::vector<std::uint8_t> rgb(12);
  EXPECT_FALSE(WritePng((scratch.path() / "short.png").string(), 3, 2, rgb));
  EXPECT_FALSE(WritePng((scratch.path() / "short-rgba.png").string(), 2, 2, rgb, PngPixels::Rgba));
  EXPECT_FALSE(WritePng((scratch.path() / "empty.png").string(), 0, 4, {}));
  EXPECT_FALSE(WritePng((scratch.path() / "no-such-dir" / "x.png").string(), 2, 2, rgb));
  // A refused write must not leave an empty or partial file behind.
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST_F(PngFiles, ScreenshotIsTheDisplayAtFourToThree) {
  Pc pc(Clock::Kind::Virtual, 12 * 3600);
  pc.SetVideoMode(Video::kTextMode);
  // With the cursor hidden and no blinking text, the picture is the same at every moment, so the
  // later render can be compared with the screenshot whatever the blink phase.
  pc.SetCursorShape(0x20, 0);
  pc.Poke(0, 0xDB);  // a full block, white on blue, top left
  pc.Poke(1, 0x1F);
  const std::string path = (scratch.path() / "shot.png").string();
  ASSERT_TRUE(SaveScreenshot(pc, path));
  Image shot;
  ASSERT_TRUE(ReadPng(path, shot));
  ASSERT_EQ(shot.width, kScaledWidth);
  ASSERT_EQ(shot.height, kScaledHeight);

  Frame frame = Render(pc.video(), pc.Now());
  std::vector<std::uint32_t> scaled(static_cast<std::size_t>(kScaledWidth) * kScaledHeight);
  ScaleTo43(std::span<const std::uint32_t, kDisplayPixels>(frame),
            std::span<std::uint32_t, kScaledWidth * kScaledHeight>(scaled));
  for (std::size_t i = 0; i < scaled.size(); ++i) {
    // Packs the three bytes as red, green, blue from the high end down, the layout of the
    // display's own pixels.
    const std::uint32_t pixel = (std::uint32_t{shot.rgb[i * 3]} << 16) |
                                (std::uint32_t{shot.rgb[i * 3 + 1]} << 8) | shot.rgb[i * 3 + 2];
    ASSERT_EQ(pixel, scaled[i]) << "pixel " << i;
  }
  EXPECT_EQ(scaled[0], kCgaPalette[15]);
  EXPECT_EQ(scaled[8], kCgaPalette[0]);  // the blank next cell: black
}

}  // namespace
}  // namespace kestrane
