#include "render/screen.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <utility>

#include "maths/divide.h"

namespace kestrane {

namespace {

constexpr std::uint8_t kVerticalRetrace = 0x08;

std::uint8_t* ViewRow(DrawingRecord& d, int row) {
  return d.ViewBuffer.data() + kViewBytesPerRow * static_cast<std::size_t>(row);
}

bool InsideView(int x, int y) { return x >= 0 && x < kViewWidth && y >= 0 && y < kViewHeight; }

void OrPixel(DrawingRecord& d, int x, int y, std::uint8_t pattern) {
  ViewRow(d, y)[x >> 3] |= static_cast<std::uint8_t>(kPixelMask[x & 7] & pattern);
}

// ORs pixels xa..xb of a row with the pattern, whole bytes where it can.
void OrRun(DrawingRecord& d, int row, int xa, int xb, std::uint8_t pattern) {
  std::uint8_t* line = ViewRow(d, row);
  const int first = xa >> 3;
  const int last = xb >> 3;
  if (first == last) {
    line[first] |= static_cast<std::uint8_t>(kStartMask[xa & 7] & kEndMask[xb & 7] & pattern);
    return;
  }
  line[first] |= static_cast<std::uint8_t>(kStartMask[xa & 7] & pattern);
  for (int i = first + 1; i < last; ++i) line[i] |= pattern;
  line[last] |= static_cast<std::uint8_t>(kEndMask[xb & 7] & pattern);
}

// A mask of pixels within a 64-pixel word (bit 63 the leftmost), laid out
// as the word's eight bytes lie in memory.
inline std::uint64_t InMemoryOrder(std::uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(mask);
  return mask;
}

inline void ReplaceWord(std::uint8_t* p, std::uint64_t mask, std::uint64_t wide) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  v = (v & ~mask) | (wide & mask);
  std::memcpy(p, &v, 8);
}

// Replaces pixels xa..xb of a buffer row with the pattern, 64 pixels at a
// time: the partial words at the ends through masks, whole words between.
inline void SpanWords(std::uint8_t* line, int xa, int xb, std::uint8_t pattern) {
  const std::uint64_t wide = pattern * 0x0101010101010101ull;
  const int first = xa >> 6;
  const int last = xb >> 6;
  const std::uint64_t head = ~0ull >> (xa & 63);
  const std::uint64_t tail = ~0ull << (63 - (xb & 63));
  if (first == last) {
    ReplaceWord(line + 8 * first, InMemoryOrder(head & tail), wide);
    return;
  }
  ReplaceWord(line + 8 * first, InMemoryOrder(head), wide);
  for (int w = first + 1; w < last; ++w) std::memcpy(line + 8 * w, &wide, 8);
  ReplaceWord(line + 8 * last, InMemoryOrder(tail), wide);
}

// --- Triangle scan conversion ---

struct Vertex {
  int x, y;
};

// A 16.16 edge position with its signed per-row step.
struct Edge {
  std::int64_t pos;
  std::int64_t step;
};

// The edge from `upper` down to `lower` (lower.y > upper.y), positioned at
// upper's row. The slope is truncated toward zero, the sign kept apart.
Edge MakeEdge(Vertex upper, Vertex lower) {
  const int dx = lower.x - upper.x;
  const auto adx = static_cast<std::uint32_t>(dx < 0 ? -dx : dx);
  const auto h = static_cast<std::uint16_t>(lower.y - upper.y);
  const std::uint16_t whole = DivideUnsigned(adx, h);
  const std::uint16_t fraction = DivideUnsigned((adx - std::uint32_t{whole} * h) << 16, h);
  const std::int64_t slope = (std::int64_t{whole} << 16) | fraction;
  return {std::int64_t{upper.x} * 65536, dx < 0 ? -slope : slope};
}

// The same edge moved `rows` rows down.
Edge Advance(Edge e, int rows) { return {e.pos + e.step * rows, e.step}; }

int Column(std::int64_t pos) { return static_cast<int>(pos >> 16); }

// Spans of the clipped path end the triangle at the first row that is
// skipped after one was drawn.
struct ClipState {
  bool clipped;
  bool drawn = false;
  bool ended = false;
};

// Fills rows top..bottom whose edges stand at `a` and `b` on row `top`,
// drawing from the bottom row up.
void FillRows(DrawingRecord& d, Edge a, Edge b, int top, int bottom, ClipState& clip) {
  if (clip.ended) return;
  int first = top;
  int last = bottom;
  if (clip.clipped) {
    // Rows outside the buffer are skipped; the drawn rows are contiguous.
    first = std::max(top, 0);
    last = std::min(bottom, kViewHeight - 1);
  }
  if (last < first) return;
  std::int64_t pa = a.pos + a.step * (last - top);
  std::int64_t pb = b.pos + b.step * (last - top);
  const std::uint8_t pattern = d.FillPattern;
  for (int row = last; row >= first; --row, pa -= a.step, pb -= b.step) {
    int xa = Column(pa);
    int xb = Column(pb);
    if (xa > xb) std::swap(xa, xb);
    if (clip.clipped) {
      if (xb < 0 || xa >= kViewWidth) {
        if (clip.drawn) {
          clip.ended = true;
          return;
        }
        continue;
      }
      xa = std::max(xa, 0);
      xb = std::min(xb, kViewWidth - 1);
      clip.drawn = true;
    }
    SpanWords(ViewRow(d, row), xa, xb, pattern);
  }
}

}  // namespace

void SetGraphicsMode(Pc& pc) { pc.SetVideoMode(6); }

void SetTextMode(Pc& pc) { pc.SetVideoMode(3); }

void PresentView(Pc& pc, DrawingRecord& d) {
  while ((pc.In(Pc::kCgaStatus) & kVerticalRetrace) == 0) pc.Idle();
  const std::span<const std::uint8_t> buffer(d.ViewBuffer);
  for (int r = 0; r < kViewHeight; ++r) {
    pc.Write(ScreenRowOffset(kViewWindowY + r) + kViewWindowX / 8,
             buffer.subspan(kViewBytesPerRow * static_cast<std::size_t>(r), kViewBytesPerRow));
  }
  d.ViewBuffer.fill(0);
}

void PlotPixel(DrawingRecord& d, int x, int y) { ViewRow(d, y)[x >> 3] |= kPixelMask[x & 7]; }

void DrawLine(DrawingRecord& d, std::int16_t x1, std::int16_t y1, std::int16_t x2,
              std::int16_t y2) {
  if (!InsideView(x1, y1) || !InsideView(x2, y2)) return;
  // The endpoint with the smaller x starts; on equal x the second one.
  int x = x2, y = y2, ex = x1, ey = y1;
  if (x1 < x2) {
    std::swap(x, ex);
    std::swap(y, ey);
  }
  const int dx = ex - x;
  const int dy = ey > y ? ey - y : y - ey;
  const int ystep = ey > y ? 1 : -1;
  const std::uint8_t pattern = d.FillPattern;

  if (dy == 0) {
    OrRun(d, y, x, ex, pattern);
  } else if (dx == 0 || dx == dy) {
    const int xstep = dx == 0 ? 0 : 1;
    for (int i = 0; i <= dy; ++i, x += xstep, y += ystep) OrPixel(d, x, y, pattern);
  } else if (dx > dy) {
    int e = dx + 1;
    for (int i = 0; i < dx; ++i) {
      e -= dy + 1;
      OrPixel(d, x, y, pattern);
      ++x;
      if (e < 0) {
        e += dx + 1;
        y += ystep;
      }
    }
  } else {
    int e = dy + 1;
    for (int i = 0; i < dy; ++i) {
      e -= dx + 1;
      OrPixel(d, x, y, pattern);
      y += ystep;
      if (e < 0) {
        e += dy + 1;
        ++x;
      }
    }
  }
}

void FillSpan(DrawingRecord& d, int row, int xa, int xb) {
  SpanWords(ViewRow(d, row), xa, xb, d.FillPattern);
}

void FillTriangle(DrawingRecord& d, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                  std::int16_t y2, std::int16_t x3, std::int16_t y3) {
  Vertex p{x1, y1}, q{x2, y2}, r{x3, y3};
  ClipState clip{!(InsideView(p.x, p.y) && InsideView(q.x, q.y) && InsideView(r.x, r.y))};
  if (clip.clipped) {
    const auto all = [&](auto test) { return test(p) && test(q) && test(r); };
    if (all([](Vertex v) { return v.x < 0; }) || all([](Vertex v) { return v.x >= kViewWidth; }) ||
        all([](Vertex v) { return v.y < 0; }) || all([](Vertex v) { return v.y >= kViewHeight; })) {
      return;
    }
  }
  if (q.y < p.y) std::swap(p, q);
  if (r.y < q.y) std::swap(q, r);
  if (q.y < p.y) std::swap(p, q);

  if (p.y == r.y) {
    // All on one row: one span from the leftmost to the rightmost vertex.
    const int xa = std::min({p.x, q.x, r.x});
    const int xb = std::max({p.x, q.x, r.x});
    FillRows(d, {std::int64_t{xa} * 65536, 0}, {std::int64_t{xb} * 65536, 0}, p.y, p.y, clip);
  } else if (p.y == q.y) {
    // Flat top: both edges run down to the bottom vertex.
    FillRows(d, MakeEdge(p, r), MakeEdge(q, r), p.y, r.y, clip);
  } else if (q.y == r.y) {
    // Flat bottom: both edges start at the top vertex.
    FillRows(d, MakeEdge(p, q), MakeEdge(p, r), p.y, r.y, clip);
  } else {
    // General: the long edge P-R on one side; on the other P-Q serves rows
    // P.y..Q.y, then Q-R takes over at Q.x with the fraction P-Q reached and
    // is advanced once before row Q.y + 1.
    const Edge longEdge = MakeEdge(p, r);
    const Edge first = MakeEdge(p, q);
    const std::int64_t kept = Advance(first, q.y - p.y).pos & 0xFFFF;
    const Edge second{std::int64_t{q.x} * 65536 + kept, MakeEdge(q, r).step};
    FillRows(d, Advance(longEdge, q.y + 1 - p.y), Advance(second, 1), q.y + 1, r.y, clip);
    FillRows(d, longEdge, first, p.y, q.y, clip);
  }
}

// --- Panel lines ---

namespace {

void ReplaceScreen(Pc& pc, std::size_t offset, std::uint8_t mask, std::uint8_t colour) {
  pc.Poke(offset, static_cast<std::uint8_t>((pc.Peek(offset) & ~mask) | (colour & mask)));
}

}  // namespace

void PanelHLine(Pc& pc, int y, int x1, int x2, std::uint8_t colour) {
  const std::size_t row = ScreenRowOffset(y);
  const int first = x1 >> 3;
  const int last = x2 >> 3;
  if (first == last) {
    ReplaceScreen(pc, row + static_cast<std::size_t>(first),
                  static_cast<std::uint8_t>(kStartMask[x1 & 7] & kEndMask[x2 & 7]), colour);
    return;
  }
  ReplaceScreen(pc, row + static_cast<std::size_t>(first), kStartMask[x1 & 7], colour);
  if (last - first > 1) {
    pc.Fill(row + static_cast<std::size_t>(first + 1), colour,
            static_cast<std::size_t>(last - first - 1));
  }
  ReplaceScreen(pc, row + static_cast<std::size_t>(last), kEndMask[x2 & 7], colour);
}

void PanelVLine(Pc& pc, int x, int y1, int y2, std::uint8_t colour) {
  const auto column = static_cast<std::size_t>(x >> 3);
  for (int y = y1; y < y2; ++y) {
    ReplaceScreen(pc, ScreenRowOffset(y) + column, kPixelMask[x & 7], colour);
  }
}

void BevelBox(Pc& pc, int x1, int y1, int x2, int y2, int t, std::uint8_t c1, std::uint8_t c2) {
  for (int k = 1; k <= t; ++k) {
    PanelVLine(pc, x1 - k, y1 - k + 1, y2 + k, c1);
    PanelVLine(pc, x2 + k, y1 - k + 1, y2 + k, c2);
  }
  for (int k = 1; k <= t / 2; ++k) {
    PanelHLine(pc, y2 + k, x1 - k, x2 + k, c1);
    PanelHLine(pc, y1 - k, x1 - k, x2 + k, c2);
  }
}

}  // namespace kestrane
