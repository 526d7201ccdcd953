#include "display/Trace.h"

#include <algorithm>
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
    for (int k = 0; k < Lanes; ++k) {
      min = std::min(min, static_cast<uint8_t>(lo[k]));
      max = std::max(max, static_cast<uint8_t>(hi[k]));
    }
  }
  for (; j < count; ++j) {
    min = std::min(min, samples[j]);
    max = std::max(max, samples[j]);
  }
}

// More samples than columns: each column shows a group of `step` samples as
// a vertical from its lowest to its highest value, joined to the group before.
void DrawDecimated(Surface& s, const uint8_t* samples, int start, int end, int step) {
  int col = PlotLeft;
  for (int i = start; i <= end && col <= PlotRight; i += step, ++col) {
    if (i != start) DrawSegment(s, col - 1, samples[i - 1], col, samples[i]);
    uint8_t min, max;
    GroupRange(samples + i, step, min, max);
    // A one-level step is drawn only when the group ends where it began.
    const int range = max - min;
    if (range >= 2 || (range == 1 && samples[i] == samples[i + step - 1]))
      DrawSegment(s, col, min, col, max);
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
