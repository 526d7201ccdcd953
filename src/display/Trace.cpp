#include "display/Trace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/Graticule.h"
#include "display/Layout.h"

namespace virn {

namespace {

constexpr int LastBufferIndex = SampleBlockSize - 1;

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

using QuadLanes = uint64_t __attribute__((vector_size(16)));

SampleLanes LaneMin(SampleLanes a, SampleLanes b) { return a < b ? a : b; }
SampleLanes LaneMax(SampleLanes a, SampleLanes b) { return a > b ? a : b; }

// Each 8-byte half of the lanes moved down by `bytes`, its top filled with 0.
SampleLanes ShiftedHalves(SampleLanes lanes, int bytes) {
  QuadLanes quads;
  std::memcpy(&quads, &lanes, sizeof quads);
  quads >>= 8 * bytes;
  std::memcpy(&lanes, &quads, sizeof lanes);
  return lanes;
}

// The lowest lane of lo and the highest of hi. Both are folded once in
// halves, then packed as lo and 255 - hi side by side, so that the three
// remaining folds (within each half) do both at once.
void FoldedRange(SampleLanes lo, SampleLanes hi, uint8_t& min, uint8_t& max) {
  lo = LaneMin(lo, __builtin_shufflevector(lo, lo, 8, 9, 10, 11, 12, 13, 14, 15, 8, 9, 10, 11,
                                           12, 13, 14, 15));
  hi = LaneMax(hi, __builtin_shufflevector(hi, hi, 8, 9, 10, 11, 12, 13, 14, 15, 8, 9, 10, 11,
                                           12, 13, 14, 15));
  const SampleLanes inverted = ~hi;
  SampleLanes both = __builtin_shufflevector(lo, inverted, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19,
                                             20, 21, 22, 23);
  // Bytes shifted in as 0 land only in lanes that are not read.
  for (int bytes : {4, 2, 1}) both = LaneMin(both, ShiftedHalves(both, bytes));
  min = std::min(min, static_cast<uint8_t>(both[0]));
  max = std::max(max, static_cast<uint8_t>(255 - both[8]));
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
      lo = LaneMin(lo, v);
      hi = LaneMax(hi, v);
    }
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
