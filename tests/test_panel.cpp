// The menu, the panel values, the time texts and the scroll bar.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestRig.h"
#include "display/Layout.h"
#include "display/Panel.h"
#include "platform/Font.h"

namespace virn {
namespace {

using test::TestRig;

// The micro sign in code page 437. It is a single byte, so it takes one cell on the screen and
// counts as one character in the widths below.
const std::string Mu = "\xE6";

// The colours of the lit pixels of a run of cells: one colour, or -1 when
// they differ, or 0 when nothing is lit.
int CellsColour(const TestRig& rig, int page, int row, int column, int length) {
  // Rows and columns count from 1, so a cell starts at pixel (column - 1) * 8. Black pixels are
  // skipped, which lets blanks inside a text pass without affecting the result.
  int colour = 0;
  for (int y = (row - 1) * 8; y < row * 8; ++y)
    for (int x = (column - 1) * 8; x < (column - 1 + length) * 8; ++x) {
      const int c = rig.Screen.Pixel(page, x, y);
      if (c == 0) continue;
      if (colour == 0) colour = c;
      if (c != colour) return -1;
    }
  return colour;
}

// True when a cell shows exactly the glyph of a code (for codes the
// rig's text reader does not look for).
bool CellShows(const TestRig& rig, int page, int row, int column, uint8_t code) {
  const uint8_t* glyph = Cp437Glyph(code);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool lit = rig.Screen.Pixel(page, (column - 1) * 8 + x, (row - 1) * 8 + y) != 0;
      // The leftmost pixel of a glyph row is bit 0x80. Unlit pixels have to match as well, so a
      // glyph drawn over another one is not accepted.
      if (lit != bool(glyph[y] & (0x80 >> x))) return false;
    }
  return true;
}

TEST(Panel, FormatTimeTable) {
  // Below 0.995 ms the text is in whole microseconds, with halves going to the even number: 2.5
  // gives 2 and 3.5 gives 4. From there up to 1000 ms it is in milliseconds, then in seconds. Up
  // to three decimals are shown and trailing zeros are dropped, so 1250 ms reads 1.25s.
  struct Case {
    double Ms;
    std::string Text;
  } cases[] = {
      {0.001, "1" + Mu + "s"},
      {0.5, "500" + Mu + "s"},
      {0.9949, "995" + Mu + "s"},
      {0, "0" + Mu + "s"},
      {0.0025, "2" + Mu + "s"},
      {0.0035, "4" + Mu + "s"},
      {0.995, "0.995ms"},
      {1, "1ms"},
      {2.5, "2.5ms"},
      {10, "10ms"},
      {999.4, "999.4ms"},
      {1000, "1s"},
      {50000, "50s"},
      {100, "100ms"},
      {1250, "1.25s"},
      {123456789, "123456.789s"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTime(c.Ms), c.Text) << c.Ms;
}

TEST(Panel, MenuTextsAndColours) {
  TestRig rig;
  rig.Start();
  Program& p = *rig.P;
  DrawMenu(p);
  EXPECT_EQ(rig.Screen.ActivePage(), 0);
  // Key and Rest are drawn side by side in different colours. Column is where Key starts, and Rest
  // follows directly after it.
  struct Entry {
    int Row, Column;
    std::string Key, Rest;
  } entries[] = {
      {35, 2, "U", "pdate Mode"},           {41, 2, "Q", "uit"},
      {40, 18, "G", "raticule  ON/OFF"},    {41, 18, "M", "ode START/STOP"},
      {35, 40, "C", "lock (host) rate"},    {37, 40, "E", "xport to ASCII"},
      {38, 60, "Hm/End", " Window limits"}, {41, 60, "ENTER", "- Redraw window"},
  };
  for (int page = 0; page < 2; ++page) {
    for (const Entry& e : entries) {
      const int keyLength = static_cast<int>(e.Key.size());
      EXPECT_EQ(rig.TextAt(page, e.Row, e.Column, keyLength + static_cast<int>(e.Rest.size())),
                e.Key + e.Rest);
      EXPECT_EQ(CellsColour(rig, page, e.Row, e.Column, keyLength), p.HighlightColour);
      EXPECT_EQ(
          CellsColour(rig, page, e.Row, e.Column + keyLength, static_cast<int>(e.Rest.size())),
          p.TextColour);
    }
    // Codes 24 to 27 are the arrows up, down, right and left. They lie below 32, so they are
    // compared by glyph, and the text after them is read from column 62.
    EXPECT_TRUE(CellShows(rig, page, 39, 60, 24));
    EXPECT_TRUE(CellShows(rig, page, 39, 61, 25));
    EXPECT_TRUE(CellShows(rig, page, 40, 60, 27));
    EXPECT_TRUE(CellShows(rig, page, 40, 61, 26));
    EXPECT_EQ(rig.TextAt(page, 39, 62, 11), " Vert.Range");
    EXPECT_EQ(rig.TextAt(page, 40, 62, 12), " Time/Sample");
    EXPECT_EQ(CellsColour(rig, page, 39, 60, 2), p.HighlightColour);
    EXPECT_EQ(rig.TextAt(page, 7, 65, 5), "CH1 :");
    EXPECT_EQ(CellsColour(rig, page, 13, 65, 5), p.HeadingColour);
    EXPECT_EQ(rig.TextAt(page, 33, 65, 9), "Host Clk:");
    EXPECT_EQ(rig.TextAt(page, 25, 65, 10), "Buff.Size:");
    EXPECT_EQ(CellsColour(rig, page, 23, 65, 9), p.LabelColour);
  }
}

TEST(Panel, DefaultTimingValues) {
  TestRig rig;
  rig.Start();
  Program& p = *rig.P;
  p.WindowWidth = 500;
  p.WindowStart = 0;
  DrawTimingValues(p);
  for (int page = 0; page < 2; ++page) {
    // The values are right-aligned to end in column 79, so a nine-cell field starts in column 71.
    EXPECT_EQ(rig.TextAt(page, 9, 71, 9), "      1" + Mu + "s");
    EXPECT_EQ(rig.TextAt(page, 11, 71, 9), "     50" + Mu + "s");
    EXPECT_EQ(rig.TextAt(page, 15, 71, 9), "      1" + Mu + "s");
    EXPECT_EQ(rig.TextAt(page, 19, 71, 9), "      0" + Mu + "s");
    EXPECT_EQ(rig.TextAt(page, 23, 75, 5), "  500");
    EXPECT_EQ(CellsColour(rig, page, 9, 71, 9), p.HighlightColour);
  }
  // A longer text reaches over the label; a shorter one then leaves the
  // label's tail overwritten but its own field clean.
  p.Channels[1].SamplePeriodMs = 123456789;
  DrawTimingValues(p);
  // The text has 11 characters and still ends in column 79, so it starts in column 69, two cells
  // before the field.
  EXPECT_EQ(rig.TextAt(0, 9, 69, 11), "123456.789s");
  p.Channels[1].SamplePeriodMs = 0.002;
  DrawTimingValues(p);
  // Only the nine cells from column 71 are cleared, so the "12" of the longer text stays in
  // columns 69 and 70.
  EXPECT_EQ(rig.TextAt(0, 9, 69, 11), "12      2" + Mu + "s");
  // Absurd values never write past the left edge.
  p.Channels[1].SamplePeriodMs = 1e300;
  DrawTimingValues(p);
  // The value has about 300 digits, far more than a row holds. The text starts at column 1 with
  // its leading digits.
  EXPECT_EQ(rig.TextAt(0, 9, 1, 3), "100");
  EXPECT_EQ(rig.Screen.ActivePage(), 0);
}

TEST(Panel, ChannelValues) {
  // The value per division is a tenth of the full scale, shown with one decimal: 5 V gives 0.5 and
  // 50 V gives 5.0.
  struct Case {
    int Volts;
    std::string FullScale, PerDivision;
  } cases[] = {{5, " 5", " 0.5"}, {50, "50", " 5.0"}, {1, " 1", " 0.1"}, {20, "20", " 2.0"}};
  for (const Case& c : cases) {
    TestRig rig;
    rig.Start();
    rig.P->Channels[1].FullScaleVolts = static_cast<int16_t>(c.Volts);
    // The second channel keeps 2 V in every case, so a value drawn from the wrong channel is
    // noticed.
    rig.P->Channels[2].FullScaleVolts = 2;
    DrawPanelValues(*rig.P);
    for (int page = 0; page < 2; ++page) {
      EXPECT_EQ(rig.TextAt(page, 8, 77, 3), c.FullScale + "V");
      EXPECT_EQ(rig.TextAt(page, 10, 75, 5), c.PerDivision + "V");
      EXPECT_EQ(rig.TextAt(page, 14, 77, 3), " 2V");
      EXPECT_EQ(rig.TextAt(page, 16, 75, 5), " 0.2V");
    }
  }
}

TEST(Panel, RecordAndSettingsValues) {
  // The size is the number of samples in units of 1024: a last index of 4095 means 4096 samples,
  // or 4KB. The largest index, 32766, is one sample short of 32 KB and still shows 32KB.
  struct Case {
    int16_t LastSampleIndex;
    const char* Size;
  } sizes[] = {{4095, " 4KB"}, {8191, " 8KB"}, {16383, "16KB"}, {32766, "32KB"}};
  // One rig serves all the settings, so each new value is drawn over the one before and must cover
  // it completely.
  TestRig rig;
  rig.Start();
  Program& p = *rig.P;
  for (const Case& c : sizes) {
    p.Channels[p.ActiveChannel].LastSampleIndex = c.LastSampleIndex;
    DrawPanelValues(p);
    EXPECT_EQ(rig.TextAt(0, 25, 76, 4), c.Size);
    EXPECT_EQ(rig.TextAt(1, 25, 76, 4), c.Size);
  }
  p.HostClockSeconds = 0;
  // These switches are stored as 0 or -1, and both states are drawn in turn.
  p.HostTrigger = 0;
  p.PortBase = Lpt1Base;
  p.DisplayMode = 0;
  p.Channels[p.ActiveChannel].StopMode = 0;
  DrawPanelValues(p);
  EXPECT_EQ(rig.TextAt(1, 33, 75, 5), " 0sec");
  EXPECT_EQ(rig.TextAt(1, 29, 76, 4), "VIRN");
  EXPECT_EQ(rig.TextAt(1, 27, 75, 5), "START");
  EXPECT_EQ(rig.TextAt(1, 31, 76, 4), "LPT1");
  EXPECT_EQ(rig.TextAt(1, 21, 74, 6), "Single");
  p.HostClockSeconds = 12;
  p.HostTrigger = -1;
  p.PortBase = MdpaBase;
  p.DisplayMode = 1;
  p.Channels[p.ActiveChannel].StopMode = -1;
  DrawPanelValues(p);
  EXPECT_EQ(rig.TextAt(0, 33, 75, 5), "12sec");
  EXPECT_EQ(rig.TextAt(0, 29, 76, 4), "HOST");
  // The blank in front pads STOP to the width of START. Without it the S of the older word would
  // stay visible.
  EXPECT_EQ(rig.TextAt(0, 27, 75, 5), " STOP");
  EXPECT_EQ(rig.TextAt(0, 31, 76, 4), "MDPA");
  // Padded to the six cells of "Single", for the same reason.
  EXPECT_EQ(rig.TextAt(0, 21, 74, 6), "  Dual");
  EXPECT_EQ(CellsColour(rig, 0, 27, 75, 5), p.HighlightColour);
  p.PortBase = Lpt2Base;
  p.DisplayMode = 2;
  DrawPanelValues(p);
  EXPECT_EQ(rig.TextAt(0, 31, 76, 4), "LPT2");
  EXPECT_EQ(rig.TextAt(0, 21, 74, 6), "    XY");
}

TEST(Panel, ActiveMarkers) {
  // Both rows are compared over nine cells, blanks included. The rig is shared by the cases, so
  // the marker of the channel that was active before must be wiped. In display mode 2 the marker
  // also names the axis: Y for channel 1 and X for channel 2.
  struct Case {
    int16_t Channel;
    uint8_t Mode;
    const char* Row7;
    const char* Row13;
  } cases[] = {
      {1, 0, "ACTIVE   ", "         "},
      {2, 1, "         ", "ACTIVE   "},
      {1, 2, "ACTIVE(Y)", "         "},
      {2, 2, "         ", "ACTIVE(X)"},
  };
  TestRig rig;
  rig.Start();
  Program& p = *rig.P;
  for (const Case& c : cases) {
    p.ActiveChannel = c.Channel;
    p.DisplayMode = c.Mode;
    DrawPanelValues(p);
    for (int page = 0; page < 2; ++page) {
      EXPECT_EQ(rig.TextAt(page, 7, 71, 9), c.Row7);
      EXPECT_EQ(rig.TextAt(page, 13, 71, 9), c.Row13);
    }
  }
}

TEST(Panel, ScrollBarThumb) {
  // Left and Right are the first and last lit pixel of the thumb, which moves between x 2 and 499.
  // A window of 500 out of 4095 gives 61 pixels, 2 to 62, and at the end of the record the same
  // length, 439 to 499. A window of 50 out of 32766 would be less than a pixel wide but still
  // shows one.
  struct Case {
    int16_t LastSampleIndex, Width, Start;
    int Left, Right;
  } cases[] = {
      {4095, 500, 0, 2, 62},
      {4095, 500, 3595, 439, 499},
      {32766, 32766, 0, 2, 499},
      {32766, 50, 32716, 499, 499},
  };
  for (const Case& c : cases) {
    TestRig rig;
    rig.Start();
    Program& p = *rig.P;
    // The thumb depends on the active channel's record length, so this is set along with the
    // window.
    p.Active().LastSampleIndex = c.LastSampleIndex;
    p.WindowWidth = c.Width;
    p.WindowStart = c.Start;
    DrawScrollBar(p);
    EXPECT_EQ(rig.Screen.ActivePage(), 0);
    for (int page = 0; page < 2; ++page) {
      // ASSERT stops at the first wrong pixel, which keeps one misplaced line from being reported
      // hundreds of times.
      for (int x = 0; x <= 501; ++x) {
        ASSERT_EQ(rig.Screen.Pixel(page, x, 260), p.HeadingColour) << x;
        ASSERT_EQ(rig.Screen.Pixel(page, x, 270), p.HeadingColour) << x;
      }
      for (int x = 1; x <= 500; ++x) {
        const int expected = x >= c.Left && x <= c.Right ? p.HighlightColour : 0;
        ASSERT_EQ(rig.Screen.Pixel(page, x, 265), expected) << c.Start << " x " << x;
        // The rows next to the two border lines stay black even where the thumb is, so it does not
        // touch the borders.
        ASSERT_EQ(rig.Screen.Pixel(page, x, 261), 0);
        ASSERT_EQ(rig.Screen.Pixel(page, x, 269), 0);
      }
    }
  }
}

}  // namespace
}  // namespace virn
