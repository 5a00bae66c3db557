/*
 * Checks the drawing routines on two surfaces: the one-bit view buffer of 512 by 128 pixels, and
 * the screen memory it is copied to. Lines and spans are compared with tables of expected pixels
 * or bytes. Triangles are compared, pixel by pixel, with a slow reference that follows the same
 * fixed-point stepping. The screen tests then cover the mode switches, the copy timed to the
 * retrace, and the lines and bevels of the panel.
 */
#include "render/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kestrane {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// A row is 64 bytes with the leftmost pixel in the top bit. There is no range check, so x must be
// within 0 to 511 and y within 0 to 127.
bool Lit(const DrawingRecord& d, int x, int y) {
  return (d.ViewBuffer[64 * static_cast<std::size_t>(y) + (x >> 3)] & kPixelMask[x & 7]) != 0;
}

// Scans the whole buffer, so a test comparing the result also fails on a pixel lit far from the
// shape.
Pixels LitPixels(const DrawingRecord& d) {
  Pixels lit;
  for (int y = 0; y < kViewHeight; ++y) {
    for (int x = 0; x < kViewWidth; ++x) {
      if (Lit(d, x, y)) lit.insert({x, y});
    }
  }
  return lit;
}

// Case names: a minus sign as 'm', a byte as two hex digits.
std::string Number(int v) { return (v < 0 ? "m" : "") + std::to_string(v < 0 ? -v : v); }
// GoogleTest case names are limited to letters, digits and underscores, hence the 'm' and '_':
// Point(-1, 0) gives "m1_0".
std::string Point(int x, int y) { return Number(x) + "_" + Number(y); }
std::string Hex(std::uint8_t v) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[v >> 4], kDigits[v & 15]};
}

class ViewBufferTest : public ::testing::Test {
 protected:
  DrawingRecord d;  // an empty picture, drawn in white
};

// The set holds all the pixels expected in the buffer; an empty set means that the line must draw
// nothing.
struct LineCase {
  int x1, y1, x2, y2;
  std::uint8_t pattern;
  Pixels lit;
};

class DrawLineTest : public ViewBufferTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DrawLineTest, LightsExactlyTheSteppedPixels) {
  const LineCase& c = GetParam();
  d.FillPattern = c.pattern;
  DrawLine(d, static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
           static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2));
  EXPECT_EQ(LitPixels(d), c.lit);
}

// A sloping line lights as many pixels as its longer side, 4 for (0, 0) to (4, 2), while
// horizontal, vertical and diagonal lines light one more. The end left out depends on the
// geometry, not on the argument order: (4, 2) is missing whichever end is given first.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawLineTest,
    ::testing::Values(
        // Shallow: the end point itself is left out.
        LineCase{0, 0, 4, 2, 0xFF, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        // The same line given from its other end.
        LineCase{4, 2, 0, 0, 0xFF, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        // Shallow going up.
        LineCase{0, 2, 4, 0, 0xFF, {{0, 2}, {1, 2}, {2, 1}, {3, 1}}},
        // Horizontal and diagonal lines include both ends.
        LineCase{0, 0, 4, 0, 0xFF, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        LineCase{0, 0, 3, 3, 0xFF, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        LineCase{3, 0, 0, 3, 0xFF, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        // Vertical: both ends.
        LineCase{7, 5, 7, 2, 0xFF, {{7, 2}, {7, 3}, {7, 4}, {7, 5}}},
        // Steep: DY pixels, the end left out.
        LineCase{0, 0, 2, 4, 0xFF, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        // A single point.
        LineCase{511, 127, 511, 127, 0xFF, {{511, 127}}}, LineCase{6, 6, 6, 6, 0x55, {}},
        LineCase{7, 6, 7, 6, 0x55, {{7, 6}}},
        // Horizontal across bytes with the striped pattern: odd columns only.
        LineCase{5, 1, 18, 1, 0x55, {{5, 1}, {7, 1}, {9, 1}, {11, 1}, {13, 1}, {15, 1}, {17, 1}}},
        // An endpoint just outside: nothing at all.
        LineCase{0, 0, 512, 10, 0xFF, {}}, LineCase{10, 10, 20, 128, 0xFF, {}},
        LineCase{-1, 0, 5, 0, 0xFF, {}}, LineCase{5, -1, 5, 4, 0xFF, {}}),
    [](const auto& test) {
      const LineCase& c = test.param;
      // GoogleTest needs the names within a suite to be unique, so both ends and the pattern go
      // in, as in From0_0To4_2PatternFF.
      return "From" + Point(c.x1, c.y1) + "To" + Point(c.x2, c.y2) + "Pattern" + Hex(c.pattern);
    });

TEST_F(ViewBufferTest, LinesOrIntoThePicture) {
  d.ViewBuffer[0] = 0x01;
  DrawLine(d, 0, 0, 3, 0);
  // Columns 0 to 3 are 0xF0, and the 0x01 already there must survive.
  EXPECT_EQ(d.ViewBuffer[0], 0xF1);
}

TEST_F(ViewBufferTest, PlotPixelIgnoresThePattern) {
  // An all-zero pattern would light nothing if PlotPixel used it.
  d.FillPattern = 0x00;
  PlotPixel(d, 9, 3);
  EXPECT_EQ(d.ViewBuffer[64 * 3 + 1], 0x40);
}

// Lists just the bytes of the row that the span changes; the test expects the others to keep the
// value in before.
struct SpanCase {
  int xa, xb;
  std::uint8_t before, pattern;
  std::vector<std::pair<int, std::uint8_t>> bytes;  // byte index in the row -> value
};

class FillSpanTest : public ViewBufferTest, public ::testing::WithParamInterface<SpanCase> {};

// Inside the span the pattern replaces the picture, zeros included, unlike the lines, which are
// ORed in. The cases over 0xFF with pattern 0x00 prove it.
TEST_P(FillSpanTest, ReplacesOnlyTheCoveredBits) {
  const SpanCase& c = GetParam();
  std::fill(d.ViewBuffer.begin(), d.ViewBuffer.end(), c.before);
  d.FillPattern = c.pattern;
  FillSpan(d, 2, c.xa, c.xb);
  for (int i = 0; i < 64; ++i) {
    std::uint8_t expected = c.before;
    for (const auto& [index, value] : c.bytes) {
      if (index == i) expected = value;
    }
    EXPECT_EQ(d.ViewBuffer[2 * 64 + static_cast<std::size_t>(i)], expected) << "byte " << i;
  }
  // One byte in the row above and one in the row below, to catch a span written to the wrong row.
  EXPECT_EQ(d.ViewBuffer[64 + 5], c.before);
  EXPECT_EQ(d.ViewBuffer[3 * 64 + 5], c.before);
}

// For columns 6 to 25, byte 0 has its last two bits covered (0x03) and byte 3 its first two
// (0xC0). Under pattern 0x55 these leave 0x01 and 0x40, and bytes 1 and 2 take the pattern whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillSpanTest,
    ::testing::Values(
        // Both ends in one byte: only bits 2..5.
        SpanCase{2, 5, 0x00, 0xFF, {{0, 0x3C}}}, SpanCase{2, 5, 0xFF, 0x00, {{0, 0xC3}}},
        SpanCase{10, 10, 0x00, 0xFF, {{1, 0x20}}},
        // Across bytes: partial, whole, partial.
        SpanCase{6, 25, 0x00, 0x55, {{0, 0x01}, {1, 0x55}, {2, 0x55}, {3, 0x40}}},
        SpanCase{6, 25, 0xFF, 0x00, {{0, 0xFC}, {1, 0x00}, {2, 0x00}, {3, 0x3F}}},
        // Adjacent bytes, nothing between.
        SpanCase{7, 8, 0x00, 0xFF, {{0, 0x01}, {1, 0x80}}}),
    [](const auto& test) {
      const SpanCase& c = test.param;
      // The background and pattern must be part of the name, since the spans 2 to 5 and 6 to 25
      // both occur twice.
      return "From" + Number(c.xa) + "To" + Number(c.xb) + "Over" + Hex(c.before) + "Pattern" +
             Hex(c.pattern);
    });

TEST_F(ViewBufferTest, FullRowSpan) {
  // The last row up to its last column, so the span ends on the final byte of the buffer.
  FillSpan(d, 127, 0, 511);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(d.ViewBuffer[127 * 64 + static_cast<std::size_t>(i)], 0xFF);
}

// --- FillTriangle against a slow reference written from the stepping rules ---

struct V {
  // Wider than the 16-bit coordinates FillTriangle takes, so differences such as 32767 - (-32768)
  // = 65535 fit.
  int x, y;
};

// The column an edge from `a` (upper) to `b` (lower) stands at on `row`, in
// 16.16 with the truncated slope, starting from `startPos` at row a.y.
std::int64_t EdgePos(V a, V b, std::int64_t startPos, int row) {
  const std::int64_t dx = b.x - a.x;
  const std::int64_t h = b.y - a.y;
  // The size of the slope is truncated before the sign is applied, so left and right leaning edges
  // mirror each other: one column over three rows gives 21845 or -21845. h must not be zero, which
  // is why the caller treats flat edges separately.
  const std::int64_t slope = (dx < 0 ? -dx : dx) * 65536 / h;
  return startPos + (dx < 0 ? -slope : slope) * (row - a.y);
}

int Floor16(std::int64_t pos) {
  // Plain division would round negative positions toward zero and put -1 in column 0. Here -1
  // gives column -1, and -65536 also gives exactly -1.
  return static_cast<int>(pos >= 0 ? pos / 65536 : -((-pos + 65535) / 65536));
}

// Pixels covered by the triangle: per row the two edge columns, span between
// them; clipped rows as the rules say, drawn bottom-up, ending at the first
// skipped row after a drawn one.
std::vector<std::vector<bool>> ReferenceTriangle(V p, V q, V r) {
  std::vector<std::vector<bool>> cover(kViewHeight, std::vector<bool>(kViewWidth, false));
  // The lambda is called on the spot, so inside is a plain bool: true when all three corners lie
  // in the buffer.
  const bool inside = [](std::initializer_list<V> vs) {
    for (V v : vs) {
      if (v.x < 0 || v.x > 511 || v.y < 0 || v.y > 127) return false;
    }
    return true;
  }({p, q, r});
  auto allOf = [&](auto f) { return f(p) && f(q) && f(r); };
  // Rejects a triangle just when its corners all lie beyond the same side. One that surrounds the
  // buffer, or misses it past a corner, goes on to the row-by-row clipping.
  if (!inside && (allOf([](V v) { return v.x < 0; }) || allOf([](V v) { return v.x > 511; }) ||
                  allOf([](V v) { return v.y < 0; }) || allOf([](V v) { return v.y > 127; }))) {
    return cover;
  }
  std::vector<V> s{p, q, r};
  std::stable_sort(s.begin(), s.end(), [](V a, V b) { return a.y < b.y; });
  const V top = s[0], mid = s[1], bot = s[2];
  std::vector<std::pair<int, int>> spans;  // index: row - top.y
  for (int row = top.y; row <= bot.y; ++row) {
    int a, b;
    // All corners on one row leave no edge to step along, and EdgePos would divide by zero. The
    // span is simply the leftmost to the rightmost corner.
    if (top.y == bot.y) {
      a = std::min({p.x, q.x, r.x});
      b = std::max({p.x, q.x, r.x});
    } else if (top.y == mid.y) {
      a = Floor16(EdgePos(top, bot, std::int64_t{top.x} * 65536, row));
      b = Floor16(EdgePos(mid, bot, std::int64_t{mid.x} * 65536, row));
    } else if (mid.y == bot.y) {
      a = Floor16(EdgePos(top, mid, std::int64_t{top.x} * 65536, row));
      b = Floor16(EdgePos(top, bot, std::int64_t{top.x} * 65536, row));
    } else {
      a = Floor16(EdgePos(top, bot, std::int64_t{top.x} * 65536, row));
      // The middle row still belongs to the upper edge; the lower one takes over on the row after
      // it.
      if (row <= mid.y) {
        b = Floor16(EdgePos(top, mid, std::int64_t{top.x} * 65536, row));
      } else {
        // The lower edge starts at the middle corner's column but keeps the fraction the upper
        // edge ended with. From (0, 0) to (1, 3) the slope 21845 reaches 65535 on row 3, so the
        // lower edge starts 65535/65536 of a column right of x = 1. Starting at the exact corner
        // would shift some pixels.
        const std::int64_t atMid = EdgePos(top, mid, std::int64_t{top.x} * 65536, mid.y);
        const std::int64_t fraction = atMid - std::int64_t{Floor16(atMid)} * 65536;
        b = Floor16(EdgePos(mid, bot, std::int64_t{mid.x} * 65536 + fraction, row));
      }
    }
    // Which of the two edges is on the left depends on the shape, so each row is put in order
    // here.
    spans.push_back({std::min(a, b), std::max(a, b)});
  }
  bool drawn = false;
  for (int row = bot.y; row >= top.y; --row) {
    auto [a, b] = spans[static_cast<std::size_t>(row - top.y)];
    const bool skip = row < 0 || row > 127 || b < 0 || a > 511;
    // Skipped rows below the visible part are passed over until one is drawn; after that, the
    // first skipped row ends the triangle.
    if (skip) {
      if (drawn) break;
      continue;
    }
    drawn = true;
    // The edges are limited to the buffer only now, after stepping, so a corner far outside does
    // not alter the slope.
    for (int x = std::max(a, 0); x <= std::min(b, 511); ++x) {
      cover[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)] = true;
    }
  }
  return cover;
}

void ExpectMatchesReference(DrawingRecord& d, V p, V q, V r, std::uint8_t background,
                            std::uint8_t pattern) {
  // Overwrites whatever the caller drew before, so the helper can be called repeatedly on one
  // record.
  d.ViewBuffer.fill(background);
  d.FillPattern = pattern;
  FillTriangle(d, static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y),
               static_cast<std::int16_t>(q.x), static_cast<std::int16_t>(q.y),
               static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y));
  const auto cover = ReferenceTriangle(p, q, r);
  int wrong = 0;
  for (int y = 0; y < kViewHeight && wrong < 5; ++y) {
    for (int x = 0; x < kViewWidth && wrong < 5; ++x) {
      const bool bg = (background & kPixelMask[x & 7]) != 0;
      const bool pat = (pattern & kPixelMask[x & 7]) != 0;
      // A covered pixel must equal the pattern's bit even when that bit is 0, and an uncovered one
      // must keep the background. This catches both ORing and spilling over.
      const bool expected =
          cover[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] ? pat : bg;
      if (Lit(d, x, y) != expected) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") for triangle (" << p.x << "," << p.y
                      << ") (" << q.x << "," << q.y << ") (" << r.x << "," << r.y << ")";
        // Stops after five wrong pixels, enough to show where the shapes part without flooding the
        // log.
        ++wrong;
      }
    }
  }
}

TEST_F(ViewBufferTest, TriangleOnOneRowIsOneSpan) {
  // The corners are not in column order, and both outer columns, 10 and 40, belong to the span.
  FillTriangle(d, 40, 9, 10, 9, 25, 9);
  Pixels expected;
  for (int x = 10; x <= 40; ++x) expected.insert({x, 9});
  EXPECT_EQ(LitPixels(d), expected);
}

TEST_F(ViewBufferTest, TriangleFarLeftIsClampedAtColumnZero) {
  // On row 60 the left edge is at column -300 and the right edge stands upright at 100, so columns
  // 0 to 100 remain.
  FillTriangle(d, -300, 60, 100, 20, 100, 100);
  EXPECT_TRUE(Lit(d, 0, 60));
  EXPECT_TRUE(Lit(d, 100, 60));
  EXPECT_FALSE(Lit(d, 101, 60));
  ExpectMatchesReference(d, {-300, 60}, {100, 20}, {100, 100}, 0, 0xFF);
}

TEST_F(ViewBufferTest, TrianglesWhollyOutsideDrawNothing) {
  // One triangle for each side of the buffer, with a corner on the first column or row outside it:
  // -1, 512, -1 and 128.
  FillTriangle(d, -5, 10, -100, 50, -1, 127);
  FillTriangle(d, 512, 10, 900, 50, 600, 127);
  FillTriangle(d, 0, -1, 511, -10, 200, -50);
  FillTriangle(d, 0, 128, 511, 200, 200, 129);
  EXPECT_TRUE(LitPixels(d).empty());
}

TEST_F(ViewBufferTest, TriangleWiderThanTheBufferFillsWholeRows) {
  // By row 100, a fifth of the way down, the edges have come in to about -1549 and 2451, still
  // beyond both sides of the buffer.
  FillTriangle(d, -2000, 50, 3000, 50, 256, 300);
  for (int y = 50; y <= 100; ++y) {
    EXPECT_TRUE(Lit(d, 0, y)) << y;
    EXPECT_TRUE(Lit(d, 511, y)) << y;
  }
  EXPECT_FALSE(Lit(d, 0, 49));
}

TEST_F(ViewBufferTest, TriangleShapesMatchTheReference) {
  const V cases[][3] = {
      {{10, 10}, {50, 10}, {30, 40}},       // flat top
      {{30, 5}, {10, 40}, {60, 40}},        // flat bottom
      {{30, 5}, {100, 20}, {10, 90}},       // general, middle vertex right
      {{30, 5}, {0, 60}, {200, 127}},       // general, middle vertex left
      {{0, 0}, {511, 0}, {511, 127}},       // the whole corner
      {{5, 5}, {6, 90}, {7, 6}},            // a sliver
      {{400, 100}, {700, 30}, {450, 160}},  // across the right and bottom edges
  };
  for (const auto& c : cases) ExpectMatchesReference(d, c[0], c[1], c[2], 0x00, 0xFF);
}

TEST_F(ViewBufferTest, RandomTrianglesMatchTheReference) {
  // A fixed seed repeats the same triangles on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<int> insideX(0, 511), insideY(0, 127);
  std::uniform_int_distribution<int> acrossX(-400, 911), acrossY(-150, 277);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 300; ++i) {
    // Even rounds keep the corners inside the buffer. Odd rounds spread them up to 400 columns and
    // 150 rows beyond it, which exercises the clipping and the early rejection.
    const bool across = i % 2 == 1;
    auto vertex = [&] {
      return across ? V{acrossX(rng), acrossY(rng)} : V{insideX(rng), insideY(rng)};
    };
    const V p = vertex(), q = vertex(), r = vertex();
    ExpectMatchesReference(d, p, q, r, static_cast<std::uint8_t>(byte(rng)),
                           static_cast<std::uint8_t>(byte(rng)));
    // Ends at the first bad triangle, whose corners are already in the message.
    if (HasFailure()) return;
  }
}

TEST_F(ViewBufferTest, TrianglesReachingTheWordLimits) {
  // Corners at the ends of the 16-bit range: the difference between two of them reaches 65535,
  // which does not fit a signed word, so the edge arithmetic must be wider than its inputs.
  ExpectMatchesReference(d, {-32768, -32768}, {32767, 64}, {-32768, 32767}, 0, 0xFF);
  ExpectMatchesReference(d, {32767, -32768}, {-32768, 10}, {300, 32767}, 0, 0x55);
}

// --- Screen side: presenting the view and the panel lines ---

class ScreenTest : public ::testing::Test {
 protected:
  // Runs before each test, as the panel and view routines write to graphics memory.
  void SetUp() override { SetGraphicsMode(pc); }
  bool ScreenLit(int x, int y) const {
    return (pc.Peek(ScreenRowOffset(y) + static_cast<std::size_t>(x >> 3)) & kPixelMask[x & 7]) !=
           0;
  }
  // With a virtual clock the retrace times depend on the calls made, not on the speed of the
  // computer.
  Pc pc{Clock::Kind::Virtual, 12 * 3600};
  DrawingRecord d;
};

TEST_F(ScreenTest, ModeSwitches) {
  EXPECT_EQ(pc.video().mode(), 6);
  SetTextMode(pc);
  EXPECT_EQ(pc.video().mode(), 3);
}

TEST_F(ScreenTest, PresentViewCopiesIntoTheWindowAndClearsTheBuffer) {
  pc.Fill(0, 0xAA, Video::kMemorySize);
  // As 7 is odd, any 256 consecutive bytes are all different, so a copy shifted by a byte or a row
  // cannot match.
  for (std::size_t i = 0; i < kViewBufferSize; ++i)
    d.ViewBuffer[i] = static_cast<std::uint8_t>(i * 7 + 1);
  // A copy is needed because PresentView clears the buffer.
  const ViewBufferType picture = d.ViewBuffer;
  // Start outside the retrace: the copy must wait for the next one.
  pc.clock().AdvanceTo(Video::NextRetrace(pc.Now()) + Video::kRetraceLength + 10);
  const Micros retrace = Video::NextRetrace(pc.Now());
  // The time afterwards must lie within the retrace found above: not earlier, which would mean no
  // wait, and not in a later one.
  PresentView(pc, d);
  EXPECT_GE(pc.Now(), retrace);
  EXPECT_LT(pc.Now(), retrace + Video::kRetraceLength) << "the copy did not start in the retrace";
  for (int y = 0; y < kScreenHeight; ++y) {
    for (std::size_t b = 0; b < kScreenBytesPerRow; ++b) {
      const std::uint8_t got = pc.Peek(ScreenRowOffset(y) + b);
      // The window is 128 rows from row 20 and 64 bytes from byte 8, that is columns 64 to 575.
      // Everything around it must keep its 0xAA.
      const bool inWindow = y >= 20 && y < 148 && b >= 8 && b < 72;
      const std::uint8_t expected =
          inWindow ? picture[static_cast<std::size_t>(y - 20) * 64 + (b - 8)] : std::uint8_t{0xAA};
      ASSERT_EQ(got, expected) << "row " << y << " byte " << b;
    }
  }
  EXPECT_TRUE(
      std::all_of(d.ViewBuffer.begin(), d.ViewBuffer.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST_F(ScreenTest, PanelLinesTakeThePanelColour) {
  pc.Fill(0, 0xAA, Video::kMemorySize);
  PanelHLine(pc, 13, 3, 20, 0xFF);
  PanelHLine(pc, 14, 9, 12, 0x00);
  for (int x = 0; x < 30; ++x) {
    // Both end columns, 3 and 20, belong to the line. Outside it the stripes still light the even
    // columns.
    EXPECT_EQ(ScreenLit(x, 13), (x >= 3 && x <= 20) || x % 2 == 0) << x;
    EXPECT_EQ(ScreenLit(x, 14), !(x >= 9 && x <= 12) && x % 2 == 0) << x;
  }
  PanelVLine(pc, 5, 10, 13, 0xFF);
  // Column 5 is dark in the stripes, so a lit pixel here comes from a line. Rows 10 to 12 are the
  // vertical one; row 13 was already lit by the horizontal line drawn first.
  for (int y = 8; y < 15; ++y) EXPECT_EQ(ScreenLit(5, y), (y >= 10 && y < 13) || y == 13) << y;
}

TEST_F(ScreenTest, BevelBoxSidesAreTwiceAsThickAsTopAndBottom) {
  // Inner rectangle (100, 50)-(120, 60), t = 3: columns 97..99 and 121..123,
  // one row above (49) and one below (61).
  BevelBox(pc, 100, 50, 120, 60, 3, 0xFF, 0x00);
  // Each column further out is one row longer at both ends, which slants the corners: column 99
  // covers rows 50 to 60, column 97 rows 48 to 62.
  for (int k = 1; k <= 3; ++k) {
    for (int y = 50 - k + 1; y <= 60 + k - 1; ++y)
      EXPECT_TRUE(ScreenLit(100 - k, y)) << k << "," << y;
  }
  EXPECT_FALSE(ScreenLit(96, 55));
  for (int x = 99; x <= 121; ++x) EXPECT_TRUE(ScreenLit(x, 61)) << x;  // bottom, lit
  // Thickness 3 gives 3 / 2 = 1 row at the top and bottom, so rows 62 and 48 stay dark here.
  EXPECT_FALSE(ScreenLit(110, 62));
  EXPECT_FALSE(ScreenLit(110, 48));
  EXPECT_FALSE(ScreenLit(110, 55));  // inside untouched
  // The opposite pair: right and top lit.
  SetGraphicsMode(pc);
  // The first colour goes to the left and bottom, the second to the right and top. The mode was
  // set again to clear the first box, whose lit left side would otherwise have to be overpainted.
  BevelBox(pc, 100, 50, 120, 60, 3, 0x00, 0xFF);
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(ScreenLit(120 + k, 55)) << k;
  for (int x = 99; x <= 121; ++x) EXPECT_TRUE(ScreenLit(x, 49)) << x;
  EXPECT_FALSE(ScreenLit(99, 55));
  EXPECT_FALSE(ScreenLit(110, 61));
}

}  // namespace
}  // namespace kestrane
