// The 80 x 43 grid of 8 x 8 text cells, text drawn over a black bar, the
// message line and the fixed frames of the screen.
#pragma once
#include <cstdint>
#include <string>

#include "shell/Program.h"

namespace virn {

// The plot area inside the trace window frame (0,0)-(501,257): one pixel
// row per sample value, sample s at y = PlotBottom - s.
constexpr int PlotLeft = 1, PlotTop = 1, PlotRight = 500, PlotBottom = 256;
constexpr int PlotColumns = PlotRight - PlotLeft + 1;  // 500
constexpr int TextColumns = 80;
constexpr int MaxTextLength = 255;  // the longest string the program keeps

void GotoCell(Program& p, int row, int column);
void DrawText(Program& p, const std::string& text);
std::string Blanks(int count);
std::string IntToText(long value);
std::string ZeroPadded(int value, int width);
// Decimal text of value right-aligned in intDigits + decimals characters,
// with a 0 before the point and the point inserted; drawn with DrawText.
std::string FixedText(int intDigits, int decimals, int32_t value);
void DrawFixed(Program& p, int intDigits, int decimals, int32_t value);
void FrameBox(Program& p, int x1, int y1, int x2, int y2, int colour);
void FillBox(Program& p, int x1, int y1, int x2, int y2, int colour);
void PatternLine(Program& p, int x1, int y1, int x2, int y2, int colour, uint16_t pattern);
void ShowMessage(Program& p, const std::string& text);  // page 0, HighlightColour
void ShowStatus(Program& p, const std::string& text);   // both pages, HeadingColour
void DrawFrames(Program& p);

}  // namespace virn
