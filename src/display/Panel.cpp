/*
 * Draws the text around the trace window (key menu, fixed labels, channel and window values) and
 * the scroll bar below it. DrawMenu paints the labels, and DrawPanelValues and DrawTimingValues
 * fill the cells to their right, so the row numbers in the tables and in those two functions must
 * agree. Each drawing function paints through OnBothPages, which gives both pages the same picture
 * and leaves page 0 active. FormatTime is plain text conversion and touches no page.
 */
#include "display/Panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "display/Layout.h"
#include "shell/Real48.h"

namespace virn {

namespace {

constexpr char Micro = '\xE6';  // µ in code page 437
// A six-character label from column 65 ends at 70, so its value can start at 71. The scroll thumb
// has 498 pixels, x = 2 to 499 inside the frame.
constexpr int ValueColumn = 71, LabelColumn = 65, ScrollBarSpan = 498;

struct MenuEntry {
  int Row, Column;
  const char* Key;
  const char* Rest;
};

// Column by column, top to bottom.
constexpr MenuEntry Menu[] = {
    {35, 2, "U", "pdate Mode"},
    {36, 2, "O", "ne shot"},
    {37, 2, "D", "ata logging"},
    {38, 2, "L", "oad file"},
    {39, 2, "S", "ave file"},
    {40, 2, "F", "iles"},
    {41, 2, "Q", "uit"},
    {35, 18, "R", "etrieve data"},
    {36, 18, "B", "uffer size"},
    {37, 18, "A", "ddress select"},
    {38, 18, "W", "aveform"},
    {39, 18, "T", "rigger HOST/VIRN"},
    {40, 18, "G", "raticule  ON/OFF"},
    {41, 18, "M", "ode START/STOP"},
    {35, 40, "C", "lock (host) rate"},
    {36, 40, "P", "rint display"},
    {37, 40, "E", "xport to ASCII"},
    {35, 60, "[]", " Scroll window"},
    {36, 60, "<>", " Fine window scroll"},
    {37, 60, "+-", " Expand/Zoom window"},
    {38, 60, "Hm/End", " Window limits"},
    {39, 60, "\x18\x19", " Vert.Range"},
    {40, 60, "\x1B\x1A", " Time/Sample"},
    {41, 60, "ENTER", "- Redraw window"},
};

// Indexed by DisplayMode. All three are six characters wide, so a new name covers the old one
// completely.
constexpr const char* ModeNames[] = {"Single", "  Dual", "    XY"};

struct Label {
  int Row;
  const char* Text;
};

constexpr Label Headings[] = {{7, "CH1 :"}, {13, "CH2 :"}};
// The ten-character labels end at column 74, so the values in their rows start at 75 or later.
constexpr Label Labels[] = {
    {8, "FS Vt:"},      {14, "FS Vt:"},     {9, "T/Smp:"},      {15, "T/Smp:"},
    {10, "V/Div:"},     {16, "V/Div:"},     {11, "T/Div:"},     {17, "T/Div:"},
    {19, "Start:"},     {21, "Trace:"},     {23, "#Samples:"},  {25, "Buff.Size:"},
    {27, "Trig Mode:"}, {29, "Trig from:"}, {31, "Port Addr:"}, {33, "Host Clk:"},
};

void DrawAt(Program& p, int row, int column, const std::string& text) {
  GotoCell(p, row, column);
  DrawText(p, text);
}

// Runs draw once for page 0 and once for page 1, ending on page 0.
template <typename Draw>
void OnBothPages(Program& p, Draw draw) {
  for (int page = 0; page < PageCount; ++page) {
    p.M.Screen.SetActivePage(page);
    draw();
  }
  p.M.Screen.SetActivePage(0);
}

// A time field: nine cells blanked from column 71, the value right-aligned
// to column 79; a longer text reaches left over the label, never past the
// screen's left edge.
void DrawTimeField(Program& p, int row, double milliseconds) {
  // Blanking comes first because a shorter text would leave the front of the old one standing.
  DrawAt(p, row, ValueColumn, Blanks(9));
  const std::string text = FormatTime(milliseconds);
  // "12.5ms" has six characters and starts at column 74, ending at 79.
  DrawAt(p, row, std::max(1, TextColumns - static_cast<int>(text.size())), text);
}

// Every result is nine characters, so a marker erases the one before it. In XY mode channel 1 is Y
// because the trace takes its row from channel 1 and its column from channel 2.
std::string ActiveMarker(const Program& p, int channel) {
  if (p.ActiveChannel != channel) return Blanks(9);
  if (p.DisplayMode == DisplayModeXy) return channel == 1 ? "ACTIVE(Y)" : "ACTIVE(X)";
  return "ACTIVE   ";
}

std::string PortName(uint16_t base) {
  switch (base) {
    case Lpt1Base:
      return "LPT1";
    case Lpt2Base:
      return "LPT2";
    case MdpaBase:
      return "MDPA";
    default:
      return "";
  }
}

// Fixed notation with three decimals, at least five wide, then trailing
// zeros and a bare point removed.
std::string StrippedFixed(double value) {
  // The largest double has 309 digits before the point, so sign, point and decimals still fit.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%5.3f", value);
  std::string text = buffer;
  while (!text.empty() && text.back() == '0') text.pop_back();
  // The three decimals guarantee a point, which stops the zero stripping: 100.000 becomes "100."
  // and then "100", not "1".
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// Nearest integer of a ratio of the bar's span, half to even, kept in range.
int ScaledToBar(double numerator, double denominator) {
  const double v = numerator / denominator * ScrollBarSpan;
  // Written as a negated comparison so that NaN is caught here too. Both limits come before the
  // cast, which is undefined for values an int cannot hold.
  if (!(v > -1e6)) return -1000000;
  if (v > 1e6) return 1000000;
  return static_cast<int>(RoundHalfEven(v));
}

}  // namespace

std::string FormatTime(double milliseconds) {
  const double t = milliseconds;
  // Picks the unit by size: 0.25 gives 250 µs, 2.5 gives 2.5ms and 1500 gives 1.5s. Zero and
  // negative times also take the microsecond branch.
  if (t < 0.995) {
    // 32-bit rounding, saturated rather than wrapped.
    double us = t * 1000;
    // Only the lower limit can act, since t < 0.995 keeps us below 995.
    us = std::clamp(us, static_cast<double>(std::numeric_limits<int32_t>::min()),
                    static_cast<double>(std::numeric_limits<int32_t>::max()));
    return IntToText(RoundHalfEven(us)) + Micro + "s";
  }
  if (t < 999.5) return StrippedFixed(t) + "ms";
  return StrippedFixed(t * 0.001) + "s";
}

void DrawMenu(Program& p) {
  Surface& s = p.M.Screen;
  OnBothPages(p, [&] {
    for (const MenuEntry& e : Menu) {
      GotoCell(p, e.Row, e.Column);
      s.SetColor(p.HighlightColour);
      DrawText(p, e.Key);
      s.SetColor(p.TextColour);
      // No GotoCell here: the rest of the word continues where drawing the key left the position.
      DrawText(p, e.Rest);
    }
    s.SetColor(p.HeadingColour);
    for (const Label& l : Headings) DrawAt(p, l.Row, LabelColumn, l.Text);
    s.SetColor(p.LabelColour);
    for (const Label& l : Labels) DrawAt(p, l.Row, LabelColumn, l.Text);
  });
}

void DrawPanelValues(Program& p) {
  Surface& s = p.M.Screen;
  // Any value other than 2 counts as channel 1, which keeps the index at 1 or 2.
  const ChannelRecord& active = p.Channels[p.ActiveChannel == 2 ? 2 : 1];
  OnBothPages(p, [&] {
    s.SetColor(p.HighlightColour);
    DrawAt(p, 7, ValueColumn, ActiveMarker(p, 1));
    DrawAt(p, 13, ValueColumn, ActiveMarker(p, 2));
    for (int c = 1; c <= 2; ++c) {
      // First row of the channel's block; full scale lies one row below it and volts per division
      // three, at rows 8 and 10 or 14 and 16.
      const int top = c == 1 ? 7 : 13;
      GotoCell(p, top + 1, 77);
      DrawFixed(p, 2, 0, p.Channels[c].FullScaleVolts);
      DrawText(p, "V");
      GotoCell(p, top + 3, 75);
      // The point is inserted into the digits, so nothing is divided: a full scale of 5 reads
      // 0.5V.
      DrawFixed(p, 2, 1, p.Channels[c].FullScaleVolts);  // a tenth of full scale
      DrawText(p, "V");
    }
    // A mode above 2 has no name and leaves the field as it was.
    if (p.DisplayMode <= 2) DrawAt(p, 21, 74, ModeNames[p.DisplayMode]);
    GotoCell(p, 25, 76);
    // Whole thousands of the last index: 32767 shows 32, where dividing by 1024 would show 31.
    DrawFixed(p, 2, 0, active.LastSampleIndex / 1000);
    DrawText(p, "KB");
    DrawAt(p, 27, 75, active.StopMode != 0 ? " STOP" : "START");
    DrawAt(p, 29, 76, p.HostTrigger != 0 ? "HOST" : "VIRN");
    DrawAt(p, 31, 76, PortName(p.PortBase));
    GotoCell(p, 33, 75);
    DrawFixed(p, 2, 0, p.HostClockSeconds);
    DrawText(p, "sec");
  });
}

void DrawTimingValues(Program& p) {
  const ChannelRecord& active = p.Channels[p.ActiveChannel == 2 ? 2 : 1];
  OnBothPages(p, [&] {
    p.M.Screen.SetColor(p.HighlightColour);
    DrawTimeField(p, 9, p.Channels[1].SamplePeriodMs);
    // The window spans ten divisions: 0.01 ms per sample and 500 samples give 0.5 ms, shown as 500
    // µs. Both channels share the window width but keep their own period.
    DrawTimeField(p, 11, p.Channels[1].SamplePeriodMs * p.WindowWidth * 0.1);
    DrawTimeField(p, 15, p.Channels[2].SamplePeriodMs);
    DrawTimeField(p, 17, p.Channels[2].SamplePeriodMs * p.WindowWidth * 0.1);
    DrawTimeField(p, 19, active.SamplePeriodMs * p.WindowStart);
    GotoCell(p, 23, 75);
    DrawFixed(p, 5, 0, p.WindowWidth);
  });
}

void DrawScrollBar(Program& p) {
  const ChannelRecord& ch = p.Channels[p.ActiveChannel == 2 ? 2 : 1];
  // With no record to scale by, the thumb fills the whole bar; this also keeps zero out of the
  // division.
  int width = ScrollBarSpan, pos = 0;
  if (ch.LastSampleIndex > 0) {
    width = ScaledToBar(p.WindowWidth, ch.LastSampleIndex);
    pos = std::clamp(ScaledToBar(p.WindowStart, ch.LastSampleIndex), 0, ScrollBarSpan);
  }
  // Cuts the thumb at the bar's end. Start 7800 and width 500 of 8000 give pos 486 and width 31,
  // cut to 12, so it is filled from x = 488 to 499.
  if (ScrollBarSpan - pos < width) width = ScrollBarSpan - pos;
  width = std::max(width, 0);
  OnBothPages(p, [&] {
    FrameBox(p, 0, 260, 501, 270, p.HeadingColour);
    FillBox(p, 1, 261, 500, 269, 0);
    FillBox(p, pos + 2, 262, pos + width + 1, 268, p.HighlightColour);
  });
}

}  // namespace virn
