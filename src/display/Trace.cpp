#include "display/Trace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/Graticule.h"
#include "display/Layout.h"

namespace virn {

namespace {

constexpr int LastBufferIndex = SampleBlockSize - 1;
constexpr int DisplayModeSingle = 0, DisplayModeDual = 1, DisplayModeXy = 2;

// A segment between two samples, each given by its column and value.
void DrawSegment(Surface& s, int xa, uint8_t sa, int xb, uint8_t sb) {
  s.Line(xa, PlotBottom - sa, xb, PlotBottom - sb);
}

// X-Y plot: channel 2 gives the column, channel 1 the row; a repeat of the
// same point draws nothing.
void DrawXy(Program& p, int start, int end) {
  const uint8_t* c1 = p.Channels[1].SampleBuffer.get();
  const uint8_t* c2 = p.Channels[2].SampleBuffer.get();
  if (!c1 || !c2 || start > end) return;
  Surface& s = p.M.Screen;
  s.SetColor(p.HighlightColour);
  int prevX = p.XyColumnTable[c2[start]];
  for (int i = start + 1; i <= end; ++i) {
    const int x = p.XyColumnTable[c2[i]];
    if (x != prevX || c1[i] != c1[i - 1]) DrawSegment(s, prevX, c1[i - 1], x, c1[i]);
    prevX = x;
  }
}

// At most one sample per column: sample start + k lies in column
// 1 + (499 k) div (width - 1), the first in column 1, the last in column 500.
void DrawStretched(Surface& s, const uint8_t* samples, int start, int end, int width) {
  int prevCol = PlotLeft, col = PlotLeft, acc = 0;
  for (int i = start + 1; i <= end; ++i) {
    acc += PlotColumns - 1;
    // The repeat loop of whole column steps, done as one division: every
    // sample advances at least one column because width - 1 <= 499.
    const int steps = acc / (width - 1);
    col += steps;
    acc -= steps * (width - 1);
    DrawSegment(s, prevCol, samples[i - 1], col, samples[i]);
    prevCol = col;
  }
}

// Lowest and highest of count samples. A plain minimum and maximum: a value
// above the maximum cannot be below the minimum, so this is the same as
// comparing each sample with the maximum and otherwise with the minimum.
// Sixteen lanes at a time (a compiler vector type), as a 32 K record in
// Dual mode means 65534 samples per drawing.
using SampleLanes = uint8_t __attribute__((vector_size(16)));

using SampleLanes8 = uint8_t __attribute__((vector_size(8)));
using SampleLanes4 = uint8_t __attribute__((vector_size(4)));

template <typename Narrow, typename Wide>
void FoldHalves(const Wide& lo, const Wide& hi, Narrow& foldedLo, Narrow& foldedHi) {
  Narrow a, b;
  std::memcpy(&a, &lo, sizeof a);
  std::memcpy(&b, reinterpret_cast<const char*>(&lo) + sizeof a, sizeof b);
  foldedLo = b < a ? b : a;
  std::memcpy(&a, &hi, sizeof a);
  std::memcpy(&b, reinterpret_cast<const char*>(&hi) + sizeof a, sizeof b);
  foldedHi = b > a ? b : a;
}

void FoldedRange(const SampleLanes& lo16, const SampleLanes& hi16, uint8_t& min, uint8_t& max) {
  SampleLanes8 lo8, hi8;
  FoldHalves(lo16, hi16, lo8, hi8);
  SampleLanes4 lo4, hi4;
  FoldHalves(lo8, hi8, lo4, hi4);
  uint8_t lo[4], hi[4];
  std::memcpy(lo, &lo4, sizeof lo);
  std::memcpy(hi, &hi4, sizeof hi);
  min = std::min({min, lo[0], lo[1], lo[2], lo[3]});
  max = std::max({max, hi[0], hi[1], hi[2], hi[3]});
}

void GroupRange(const uint8_t* samples, int count, uint8_t& min, uint8_t& max) {
  constexpr int Lanes = sizeof(SampleLanes);
  min = max = samples[0];
  int j = 0;
  if (count >= Lanes) {
    SampleLanes lo, hi;
    std::memcpy(&lo, samples, Lanes);
    hi = lo;
    for (j = Lanes; j + Lanes <= count; j += Lanes) {
      SampleLanes v;
      std::memcpy(&v, samples + j, Lanes);
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
    }
    // The lanes folded in halves: 16 to 8 to 4 to 2 to 1.
    FoldedRange(lo, hi, min, max);
  }
  for (; j < count; ++j) {
    min = std::min(min, samples[j]);
    max = std::max(max, samples[j]);
  }
}

// Rows of the pixels a connecting segment from (x, Row(a)) to (x + 1, Row(b))
// puts in its left and its right column. Line starts at the endpoint with the
// smaller y and moves to the other column at step ceil(s / 2) of the s steps
// (the nearest column, halves away from the start), so each column gets one
// run that holds its own endpoint.
struct ColumnRun {
  int Top, Bottom;
};

void ConnectorRuns(int ya, int yb, ColumnRun& left, ColumnRun& right) {
  const int half = (std::abs(yb - ya) + 1) / 2;
  left = ya < yb ? ColumnRun{ya, ya + half - 1} : ColumnRun{yb + half, ya};
  right = yb < ya ? ColumnRun{yb, yb + half - 1} : ColumnRun{ya + half, yb};
}

// More samples than columns: each column shows a group of `step` samples as
// a vertical from its lowest to its highest value, joined to the group before
// by a segment from the last sample of that group to the first of this one.
// All of a channel's pixels are one colour, so only their union counts: in a
// column it is one run of rows, since the vertical (when drawn) holds both
// connector ends of the column, and without it the two ends are the same
// row or next to each other. Each column is therefore drawn as one vertical
// line, the pixels the segments and verticals would have set.
void DrawDecimated(Surface& s, const uint8_t* samples, int start, int end, int step) {
  ColumnRun incoming{0, -1};  // the previous connector's rows in this column
  int col = PlotLeft;
  for (int i = start; i <= end && col <= PlotRight; i += step, ++col) {
    ColumnRun run = incoming;
    auto add = [&run](ColumnRun more) {
      if (more.Top > more.Bottom) return;
      if (run.Top > run.Bottom) {
        run = more;
      } else {
        run.Top = std::min(run.Top, more.Top);
        run.Bottom = std::max(run.Bottom, more.Bottom);
      }
    };
    uint8_t min, max;
    GroupRange(samples + i, step, min, max);
    // A one-level step is drawn only when the group ends where it began.
    const int range = max - min;
    const uint8_t last = samples[i + step - 1];
    if (range >= 2 || (range == 1 && samples[i] == last)) add({PlotBottom - max, PlotBottom - min});
    incoming = {0, -1};
    if (i + step <= end && col < PlotRight) {
      ColumnRun left;
      ConnectorRuns(PlotBottom - last, PlotBottom - samples[i + step], left, incoming);
      add(left);
    }
    if (run.Top <= run.Bottom) s.Line(col, run.Top, col, run.Bottom);
  }
}

}  // namespace

void DrawTrace(Program& p, int page) {
  Surface& s = p.M.Screen;
  s.SetActivePage(page);

  if (!p.Cache.Present) {
    FillBox(p, PlotLeft, PlotTop, PlotRight, PlotBottom, 0);
    if (p.GraticuleOn != 0) DrawGraticule(p);
    BuildBackgroundCache(p, PlotLeft, PlotTop, PlotRight, PlotBottom, p.GraticuleColour, page);
  } else {
    RestoreBackground(p, page);
  }

  // Sample 0 is never plotted. Indices are kept inside the sample blocks
  // whatever the window holds; within the command loop's limits they are.
  const int start = std::max<int>(p.WindowStart, 1);
  const int width = p.WindowWidth;
  s.SetLineStyle(SolidLine, 0xFFFF, 1);

  if (p.DisplayMode == DisplayModeXy) {
    DrawXy(p, start, std::min(start + width - 1, LastBufferIndex));
  } else {
    const int step = width <= PlotColumns ? 1 : width / PlotColumns;
    for (int c = 1; c <= 2; ++c) {
      const uint8_t* samples = p.Channels[c].SampleBuffer.get();
      if (!samples || (c != p.ActiveChannel && p.DisplayMode != DisplayModeDual)) continue;
      s.SetColor(c == 1 ? p.HighlightColour : p.Trace2Colour);
      const int end = start + width - step;
      if (step == 1)
        DrawStretched(s, samples, start, std::min(end, LastBufferIndex), width);
      else
        DrawDecimated(s, samples, start, std::min(end, LastBufferIndex - step + 1), step);
    }
  }
  s.SetActivePage(0);
}

}  // namespace virn
