// The two screen dumps: PCL raster graphics and ESC/P bit image. Both print
// the upper 280 pixel rows of page 0 (text rows 1 to 35) turned a quarter
// turn clockwise: screen column 0 first, screen row 279 at the left.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/Surface.h"
#include "shell/Program.h"

namespace virn {

constexpr int PrintedRows = 280;  // screen rows 0..279 reach the printer

// LaserJet: one raster row per screen column, two dots per pixel.
constexpr int LaserJetRowBytes = 2 * PrintedRows / 8;  // 70
constexpr int LaserJetGroupSize = 91;                 // one screen column's commands
using LaserJetGroup = std::array<uint8_t, LaserJetGroupSize>;

// ESC *t<dpi>R, the raster resolution sent once before the rows.
std::string LaserJetHeader(int dpi);
// The 70 data bytes of screen column x of page 0: bits 2b and 2b+1 of group
// g hold pixel (x, 8g + b), groups g = 34 down to 0, high byte first.
void BuildLaserJetRow(const Surface& screen, int x, uint8_t* row);
// ESC *r0A, ESC *b70W + row, ESC *rB, ESC *p+0Y (compressed) or +1Y.
void BuildLaserJetGroup(const Surface& screen, int x, bool compressed, LaserJetGroup& group);

// Dot matrix: one printer line of 8 pins per 8 screen columns, two dot
// columns per pixel (colour bits 0|2, then bits 1|3).
constexpr int DotMatrixColumnBytes = ScreenWidth / 8;          // 80 lines
constexpr int DotMatrixGraphicsCount = 2 * PrintedRows + 16;   // 576 columns
constexpr int DotMatrixMarginBlanks = (960 - DotMatrixGraphicsCount) / 16;  // 24
constexpr int DotMatrixFirstBlockSize = 609;
constexpr int DotMatrixLineSize = 585;
constexpr int DotMatrixLastBlockSize = 608;
using DotMatrixFirstBlock = std::array<uint8_t, DotMatrixFirstBlockSize>;
using DotMatrixLine = std::array<uint8_t, DotMatrixLineSize>;
using DotMatrixLastBlock = std::array<uint8_t, DotMatrixLastBlockSize>;

// The image byte of half j (0 or 1) for screen row y and column byte i of
// page 0: bit p of colour for planes j and j + 2, pixel 8i in bit 7.
uint8_t DotMatrixImageByte(const Surface& screen, int y, int i, int j);
// ESC A 8, then a blank graphics line set in by 24 blanks, CR LF.
DotMatrixFirstBlock BuildDotMatrixFirstBlock();
// ESC 3 24, ESC L 576, 8 blank columns, rows 279..0 of column byte i, 8 blank
// columns, CR LF.
void BuildDotMatrixLine(const Surface& screen, int i, DotMatrixLine& line);
// A blank graphics line set in by 24 blanks, CR LF, then ESC @.
DotMatrixLastBlock BuildDotMatrixLastBlock();

// The dumps proper: open the device, send the blocks one write each with
// CheckIoResult after every device operation, stop on ESC between columns or
// lines, close. The LaserJet dump leaves IoFailed clear.
void LaserJetDump(Program& p, int dpi, const std::string& printerDevice, bool compressed);
void DotMatrixDump(Program& p, const std::string& printerDevice);

}  // namespace virn
