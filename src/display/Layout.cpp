/*
 * Places text on a grid of character cells and draws the boxes, lines and message rows of the
 * screen. Position, colour, line style, fill style and active page are state of the one Surface,
 * so callers set a colour and a cell first and DrawText then works from there. Message and status
 * text is clipped, centred and passed through GotoCell and DrawText, which also erases what was
 * there. ShowMessage, ShowStatus and DrawFrames all end with page 0 active.
 */
#include "display/Layout.h"

#include <algorithm>

#include "platform/Font.h"

namespace virn {

namespace {

// The longest text a Pascal-style string can hold.
std::string Clipped(const std::string& text) {
  return text.size() > static_cast<size_t>(MaxTextLength) ? text.substr(0, MaxTextLength) : text;
}

// Right-aligns text in width characters with leading blanks.
std::string RightAligned(std::string text, int width) {
  // The size is cast to int so that a negative width compares as negative and adds no blanks,
  // instead of turning into a huge unsigned number.
  if (width > static_cast<int>(text.size()))
    text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

// The message line in the current colour on the drawing page: cleared, then
// the text centred on column 40.
void WriteMessageLine(Program& p, const std::string& text) {
  std::string line = Clipped(text);
  GotoCell(p, MessageRow, 1);
  DrawText(p, Blanks(TextColumns));
  // A 20-character text starts at column 30. One of 100 characters starts at column -10, left of
  // the screen, and DrawText drops the part that can't be seen.
  GotoCell(p, MessageRow, 40 - static_cast<int>(line.size()) / 2);
  DrawText(p, line);
}

}  // namespace

// Cells count from 1, so row 1, column 1 is pixel (0, 0).
void GotoCell(Program& p, int row, int column) {
  p.M.Screen.MoveTo((column - 1) * p.CellWidth, (row - 1) * p.CellHeight);
}

// Draws in the current colour from the current position, on a black bar one cell high, so blanks
// erase older text.
void DrawText(Program& p, const std::string& text) {
  Surface& s = p.M.Screen;
  const int x = s.GetX(), y = s.GetY();
  const int count = static_cast<int>(text.size());
  const int width = count * GlyphWidth;
  const int height = p.CellHeight;

  // The black bar under the text, cut to the screen so that a long text
  // placed far off either edge costs nothing and writes nothing outside.
  const int barLeft = std::max(x, 0), barRight = std::min(x + width - 1, s.GetMaxX());
  const int barTop = std::max(y, 0), barBottom = std::min(y + height - 1, s.GetMaxY());
  if (width > 0 && barLeft <= barRight && barTop <= barBottom)
    FillBox(p, barLeft, barTop, barRight, barBottom, 0);

  // Only the characters that can touch the screen are handed to the font.
  if (y > -GlyphWidth && y <= s.GetMaxY()) {
    int first = 0;
    // Rounds down to keep a glyph that straddles the left edge: with glyphs 8 pixels wide, x = -20
    // skips two and starts with the third, at -4.
    if (x < 0) first = std::min(count, (-x) / GlyphWidth);
    int last = count;  // one past the last visible character
    if (x + width > s.GetMaxX() + 1)
      last = std::max(first, (s.GetMaxX() + 1 - x + GlyphWidth - 1) / GlyphWidth);
    if (first < last) {
      s.MoveTo(x + first * GlyphWidth, y);
      s.OutText(text.substr(static_cast<size_t>(first), static_cast<size_t>(last - first)));
    }
  }
  // Advances by the full width even when characters were cut, so a following DrawText continues in
  // the right place.
  s.MoveTo(x + width, y);
}

std::string Blanks(int count) {
  return std::string(static_cast<size_t>(std::clamp(count, 0, MaxTextLength)), ' ');
}

std::string IntToText(long value) { return std::to_string(value); }

// 7 in width 2 gives "07"; a number already wider than the field is kept whole.
std::string ZeroPadded(int value, int width) {
  std::string text = RightAligned(std::to_string(value), width);
  std::replace(text.begin(), text.end(), ' ', '0');
  return text;
}

// The value is an integer scaled by 10 to the power of decimals: 50 with 3 and 2 digits is padded
// to "   50", gets a 0 in the units place and becomes "  0.50".
std::string FixedText(int intDigits, int decimals, int32_t value) {
  std::string text = RightAligned(std::to_string(value), intDigits + decimals);
  if (intDigits > 0 && text[static_cast<size_t>(intDigits) - 1] == ' ')
    text[static_cast<size_t>(intDigits) - 1] = '0';
  if (decimals > 0) {
    const size_t point =
        static_cast<size_t>(std::clamp(intDigits, 0, static_cast<int>(text.size())));
    text = text.substr(0, point) + "." + text.substr(point);
  }
  return text;
}

void DrawFixed(Program& p, int intDigits, int decimals, int32_t value) {
  DrawText(p, FixedText(intDigits, decimals, value));
}

void FrameBox(Program& p, int x1, int y1, int x2, int y2, int colour) {
  Surface& s = p.M.Screen;
  s.SetColor(colour);
  s.SetLineStyle(SolidLine, 0xFFFF, 1);
  s.Rectangle(x1, y1, x2, y2);
}

void FillBox(Program& p, int x1, int y1, int x2, int y2, int colour) {
  Surface& s = p.M.Screen;
  s.SetFillStyle(SolidFill, colour);
  s.Bar(x1, y1, x2, y2);
}

void PatternLine(Program& p, int x1, int y1, int x2, int y2, int colour, uint16_t pattern) {
  Surface& s = p.M.Screen;
  s.SetColor(colour);
  s.SetLineStyle(UserBitLine, pattern, 1);
  s.Line(x1, y1, x2, y2);
}

void ShowMessage(Program& p, const std::string& text) {
  p.M.Screen.SetActivePage(0);
  p.M.Screen.SetColor(p.HighlightColour);
  WriteMessageLine(p, text);
}

// Written to every page, because CopyTraceWindow carries only the trace rectangle from one page to
// another.
void ShowStatus(Program& p, const std::string& text) {
  for (int page = 0; page < PageCount; ++page) {
    p.M.Screen.SetActivePage(page);
    p.M.Screen.SetColor(p.HeadingColour);
    WriteMessageLine(p, text);
  }
  p.M.Screen.SetActivePage(0);
}

void DrawFrames(Program& p) {
  for (int page = 0; page < PageCount; ++page) {
    p.M.Screen.SetActivePage(page);
    // One pixel outside the plot, so graticule lines running from edge to edge of the plot leave
    // the frame intact.
    FrameBox(p, PlotLeft - 1, PlotTop - 1, PlotRight + 1, PlotBottom + 1, p.FrameColour);
    FrameBox(p, 505, 0, 639, 40, p.FrameColour);       // banner
    FrameBox(p, 505, 43, 639, 89, p.HighlightColour);  // channel 1
    FrameBox(p, 505, 92, 639, 138, p.Trace2Colour);    // channel 2
    FrameBox(p, 505, 141, 639, 270, p.FrameColour);    // window and settings
    // Must follow the boxes, since FrameBox leaves its own colour set.
    p.M.Screen.SetColor(p.Trace2Colour);
    GotoCell(p, 2, 67);
    DrawText(p, "PC-VIRN Mk2");
    GotoCell(p, 3, 67);
    DrawText(p, "Version 3.3b");
    GotoCell(p, 4, 65);
    DrawText(p, "  Linux host");
    GotoCell(p, 5, 65);
    DrawText(p, "  re-creation");
  }
  p.M.Screen.SetActivePage(0);
}

}  // namespace virn
