// The trace renderer: stretching, decimation, Dual and XY plots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "TestRig.h"
#include "display/Graticule.h"
#include "display/Layout.h"
#include "display/Trace.h"

namespace virn {
namespace {

using test::TestRig;

constexpr uint8_t Low = 50, High = 150;  // rows 206 and 106

struct TraceRig {
  TestRig Rig;
  Program& P;
  TraceRig() : P((Rig.Start(), *Rig.P)) {
    P.GraticuleOn = 0;
    P.WindowStart = 0;
    P.WindowWidth = 500;
    P.DisplayMode = 0;
    P.ActiveChannel = 1;
    for (int v = 0; v < 256; ++v) P.XyColumnTable[v] = static_cast<int16_t>((384 + 500 * v) >> 8);
    for (int c = 1; c <= 2; ++c) std::memset(P.Channels[c].SampleBuffer.get(), 0, SampleBlockSize);
    DrawFrames(P);
  }
  uint8_t* Samples(int c) { return P.Channels[c].SampleBuffer.get(); }
  int At(int page, int x, int y) const { return Rig.Screen.Pixel(page, x, y); }
  std::set<std::pair<int, int>> LitInWindow(int page) const {
    std::set<std::pair<int, int>> lit;
    for (int y = PlotTop; y <= PlotBottom; ++y)
      for (int x = PlotLeft; x <= PlotRight; ++x)
        if (At(page, x, y) != 0) lit.insert({x, y});
    return lit;
  }
  // The trace window frame is never drawn over.
  void ExpectFrameIntact(int page) const {
    for (int y = 0; y <= 257; ++y) {
      ASSERT_EQ(At(page, 0, y), P.FrameColour) << y;
      ASSERT_EQ(At(page, 501, y), P.FrameColour) << y;
    }
    for (int x = 0; x <= 501; ++x) {
      ASSERT_EQ(At(page, x, 0), P.FrameColour) << x;
      ASSERT_EQ(At(page, x, 257), P.FrameColour) << x;
    }
  }
};

// Zigzag between two levels, one step per point (sample or group): rows 106
// and 206 are then lit only at the points themselves, each in its own column.
TEST(Trace, PointsLandInTheirColumns) {
  struct Case {
    int Width, Start;
  } cases[] = {{50, 0},     {50, 1},   {100, 7},  {500, 0},   {500, 1},
               {500, 1234}, {1000, 0}, {1500, 3}, {32000, 0}, {10000, 22000}};
  for (const Case& c : cases) {
    TraceRig t;
    t.P.WindowWidth = static_cast<int16_t>(c.Width);
    t.P.WindowStart = static_cast<int16_t>(c.Start);
    const int first = c.Start < 1 ? 1 : c.Start;
    const int step = c.Width <= 500 ? 1 : c.Width / 500;
    for (int k = 0; k < c.Width; ++k) t.Samples(1)[first + k] = (k / step) % 2 ? High : Low;
    std::set<int> lowColumns, highColumns;
    if (step == 1) {
      for (int k = 0; k < c.Width; ++k)
        ((k % 2) ? highColumns : lowColumns).insert(1 + 499 * k / (c.Width - 1));
    } else {
      for (int col = 1; col <= 500; ++col) ((col - 1) % 2 ? highColumns : lowColumns).insert(col);
    }
    DrawTrace(t.P, 0);
    EXPECT_EQ(t.Rig.Screen.ActivePage(), 0);
    for (int x = PlotLeft; x <= PlotRight; ++x) {
      ASSERT_EQ(t.At(0, x, 256 - High), highColumns.count(x) ? t.P.HighlightColour : 0)
          << "width " << c.Width << " column " << x;
      ASSERT_EQ(t.At(0, x, 256 - Low), lowColumns.count(x) ? t.P.HighlightColour : 0)
          << "width " << c.Width << " column " << x;
    }
    t.ExpectFrameIntact(0);
  }
}

TEST(Trace, FiftySamplesColumns) {
  std::set<int> columns;
  for (int k = 0; k < 50; ++k) columns.insert(1 + 499 * k / 49);
  const std::set<int> firstSeven = {1, 11, 21, 31, 41, 51, 62};
  EXPECT_TRUE(std::includes(columns.begin(), columns.end(), firstSeven.begin(), firstSeven.end()));
  EXPECT_EQ(*columns.rbegin(), 500);
}

TEST(Trace, ConstantSignalIsOneRow) {
  for (int width : {500, 1000, 32000}) {
    TraceRig t;
    t.P.WindowWidth = static_cast<int16_t>(width);
    std::memset(t.Samples(1), 100, SampleBlockSize);
    DrawTrace(t.P, 0);
    std::set<std::pair<int, int>> expected;
    for (int x = 1; x <= 500; ++x) expected.insert({x, 156});
    EXPECT_EQ(t.LitInWindow(0), expected) << width;
  }
}

// Column 1 of a decimated trace whose first group is given and the rest of
// the samples are 10: no connector comes in, so its pixels are the group's
// vertical (if any) and the start of the connector that leaves it.
TEST(Trace, DecimationVerticalRule) {
  struct Case {
    int Width;
    std::vector<uint8_t> Group;
    std::set<int> Rows;
  } cases[] = {
      {1000, {11, 10}, {246}},            // one-level step, first != last
      {1000, {10, 10}, {246}},            // flat
      {1000, {12, 10}, {244, 245, 246}},  // two levels
      {1500, {10, 11, 10}, {245, 246}},   // one level, first == last
      {1500, {11, 10, 10}, {246}},        // one level, first != last
      {1500, {11, 10, 11}, {245, 246}},   // one level, first == last
      {2000, {12, 14, 11, 12}, {242, 243, 244, 245}},
  };
  for (const Case& c : cases) {
    TraceRig t;
    t.P.WindowWidth = static_cast<int16_t>(c.Width);
    std::memset(t.Samples(1), 10, SampleBlockSize);
    std::memcpy(t.Samples(1) + 1, c.Group.data(), c.Group.size());
    DrawTrace(t.P, 0);
    std::set<int> rows;
    for (int y = PlotTop; y <= PlotBottom; ++y)
      if (t.At(0, 1, y) != 0) rows.insert(y);
    EXPECT_EQ(rows, c.Rows) << c.Width << " group starting " << int(c.Group[0]);
  }
}

// The decimated trace is the pixels of its segments: every connector and
// every vertical drawn with Line, channel 1 first, as the plain reading of
// the rule gives them, compared over random records.
void DrawDecimatedBySegments(Program& p, Surface& s, int start, int width) {
  const int step = width / 500;
  for (int c = 1; c <= 2; ++c) {
    if (c != p.ActiveChannel && p.DisplayMode != 1) continue;
    const uint8_t* S = p.Channels[c].SampleBuffer.get();
    s.SetColor(c == 1 ? p.HighlightColour : p.Trace2Colour);
    int col = 1;
    for (int i = start; i <= start + width - step; i += step, ++col) {
      if (i != start) s.Line(col - 1, 256 - S[i - 1], col, 256 - S[i]);
      uint8_t min = S[i], max = S[i], v = S[i];
      for (int j = i + 1; j < i + step; ++j) {
        v = S[j];
        if (v > max)
          max = v;
        else if (v < min)
          min = v;
      }
      if (max - min >= 2 || (max - min == 1 && S[i] == v)) s.Line(col, 256 - min, col, 256 - max);
    }
  }
}

TEST(Trace, DecimatedTraceIsThePixelsOfItsSegments) {
  struct Case {
    int Width, Start, Mode, Active, Spread;
  } cases[] = {{1000, 0, 0, 1, 3},   {1000, 5, 1, 2, 255}, {1500, 17, 0, 2, 6},
               {2000, 3, 1, 1, 2},   {4000, 0, 0, 1, 40},  {10000, 99, 1, 1, 255},
               {32000, 1, 1, 2, 9},  {32000, 0, 0, 1, 1},  {5000, 27000, 1, 1, 120}};
  uint32_t noise = 12345;
  for (const Case& c : cases) {
    TraceRig t;
    t.P.WindowWidth = static_cast<int16_t>(c.Width);
    t.P.WindowStart = static_cast<int16_t>(c.Start);
    t.P.DisplayMode = static_cast<uint8_t>(c.Mode);
    t.P.ActiveChannel = static_cast<int16_t>(c.Active);
    for (int ch = 1; ch <= 2; ++ch) {
      int level = 128;
      for (int i = 0; i < SampleBlockSize; ++i) {
        noise = noise * 1664525u + 1013904223u;
        // A random walk with occasional jumps: flat groups, one-level steps
        // and long verticals all occur.
        if ((noise >> 24) < 8)
          level = static_cast<int>(noise >> 8) & 255;
        else
          level = std::clamp(level + static_cast<int>((noise >> 12) % (2 * c.Spread + 1)) - c.Spread,
                             0, 255);
        t.Samples(ch)[i] = static_cast<uint8_t>(level);
      }
    }
    DrawTrace(t.P, 1);
    Surface& s = t.Rig.Screen;
    s.SetActivePage(0);
    FillBox(t.P, PlotLeft, PlotTop, PlotRight, PlotBottom, 0);
    DrawDecimatedBySegments(t.P, s, std::max(c.Start, 1), c.Width);
    for (int y = PlotTop; y <= PlotBottom; ++y)
      for (int x = PlotLeft; x <= PlotRight; ++x)
        ASSERT_EQ(t.At(1, x, y), t.At(0, x, y))
            << "width " << c.Width << " start " << c.Start << " at " << x << "," << y;
  }
}

TEST(Trace, DualDrawsChannelTwoOverChannelOne) {
  TraceRig t;
  t.P.DisplayMode = 1;
  std::memset(t.Samples(1), 100, SampleBlockSize);
  std::memset(t.Samples(2), 100, SampleBlockSize);
  t.Samples(1)[300] = 200;
  DrawTrace(t.P, 0);
  EXPECT_EQ(t.At(0, 10, 156), t.P.Trace2Colour);
  EXPECT_EQ(t.At(0, 300, 56), t.P.HighlightColour);  // channel 1 alone

  // Single mode draws only the active channel, in that channel's colour.
  t.P.DisplayMode = 0;
  t.P.ActiveChannel = 2;
  std::memset(t.Samples(2), 30, SampleBlockSize);
  DrawTrace(t.P, 0);
  std::set<std::pair<int, int>> expected;
  for (int x = 1; x <= 500; ++x) expected.insert({x, 226});
  EXPECT_EQ(t.LitInWindow(0), expected);
  EXPECT_EQ(t.At(0, 10, 226), t.P.Trace2Colour);
}

TEST(Trace, XyDrawsOnlyChangedPoints) {
  TraceRig t;
  t.P.DisplayMode = 2;
  t.P.ActiveChannel = 2;  // no influence in this mode
  std::memset(t.Samples(1), 128, SampleBlockSize);
  std::memset(t.Samples(2), 128, SampleBlockSize);
  DrawTrace(t.P, 0);
  EXPECT_TRUE(t.LitInWindow(0).empty());

  // A change of channel 1 alone: one vertical segment in column 251.
  std::memset(t.Samples(1) + 20, 138, 100);
  DrawTrace(t.P, 0);
  std::set<std::pair<int, int>> expected;
  for (int y = 118; y <= 128; ++y) expected.insert({251, y});
  EXPECT_EQ(t.LitInWindow(0), expected);
  EXPECT_EQ(t.At(0, 251, 120), t.P.HighlightColour);
  EXPECT_EQ(t.P.XyColumnTable[0], 1);
  EXPECT_EQ(t.P.XyColumnTable[255], 499);
}

TEST(Trace, GraticuleOffCacheStaysBlackUntilRebuilt) {
  TraceRig t;
  DrawTrace(t.P, 0);
  EXPECT_TRUE(t.P.Cache.Present);
  // Empty inside the window; the edge bytes also hold the frame's columns 0
  // and 501, which restoring leaves alone.
  const BackgroundCache& c = t.P.Cache;
  for (int r = 0; r < c.Rows; ++r) {
    ASSERT_EQ(c.Bits[r * c.BytesPerRow] & c.LeftMask, 0);
    for (int b = 1; b < c.BytesPerRow - 1; ++b) ASSERT_EQ(c.Bits[r * c.BytesPerRow + b], 0);
    ASSERT_EQ(c.Bits[r * c.BytesPerRow + c.BytesPerRow - 1] & c.RightMask, 0);
  }
  t.P.GraticuleOn = -1;
  DrawTrace(t.P, 0);
  EXPECT_EQ(t.At(0, 100, 2), 0);
  FreeBackgroundCache(t.P);
  DrawTrace(t.P, 0);
  EXPECT_EQ(t.At(0, 100, 2), t.P.GraticuleColour);
  // Later drawings on either page restore it from the cache.
  DrawTrace(t.P, 1);
  EXPECT_EQ(t.At(1, 100, 2), t.P.GraticuleColour);
  EXPECT_EQ(t.Rig.Screen.ActivePage(), 0);
}

TEST(Trace, PageOneCopiedToPageZero) {
  TraceRig t;
  t.P.GraticuleOn = -1;
  for (int i = 0; i < SampleBlockSize; ++i) t.Samples(1)[i] = static_cast<uint8_t>(i * 7);
  DrawTrace(t.P, 0);  // builds the cache
  t.P.WindowStart = 900;
  DrawTrace(t.P, 1);
  EXPECT_EQ(t.Rig.Screen.ActivePage(), 0);
  CopyTraceWindow(t.P, 1, 0);
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) ASSERT_EQ(t.At(0, x, y), t.At(1, x, y)) << x << "," << y;
  t.ExpectFrameIntact(0);
}

// Whatever the window variables hold, nothing is read outside the sample
// blocks and nothing is drawn outside the plot area.
TEST(Trace, WindowOutOfRangeIsHarmless) {
  const int16_t starts[] = {-32768, -5, 0, 1, 30000, 32766, 32767};
  const int16_t widths[] = {-32768, -500, 0, 1, 2, 499, 501, 5000, 32767};
  for (uint8_t mode : {0, 1, 2}) {
    TraceRig t;
    t.P.DisplayMode = mode;
    std::memset(t.Samples(1), 255, SampleBlockSize);
    std::memset(t.Samples(2), 0, SampleBlockSize);
    for (int16_t start : starts)
      for (int16_t width : widths) {
        t.P.WindowStart = start;
        t.P.WindowWidth = width;
        DrawTrace(t.P, 1);
        t.ExpectFrameIntact(1);
      }
  }
}

}  // namespace
}  // namespace virn
