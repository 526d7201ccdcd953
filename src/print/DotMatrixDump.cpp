#include <algorithm>

#include "input/Keys.h"
#include "platform/DosFiles.h"
#include "print/PrinterCodes.h"
#include "print/PrinterDumps.h"
#include "shell/Errors.h"

namespace virn {

namespace {

constexpr uint8_t FirstLineSpacing72 = 8;    // ESC A 8: 8/72 inch, one band of pins
constexpr uint8_t BandLineSpacing216 = 24;   // ESC 3 24: the same 8/72 inch
constexpr int BlankEdgeColumns = 8;          // blank graphics columns at each end
constexpr uint8_t CountLow = DotMatrixGraphicsCount & 0xFF;  // 64
constexpr uint8_t CountHigh = DotMatrixGraphicsCount >> 8;   // 2
// Colour-index bits that print in the first and the second dot column of a
// pixel: planes 0 and 2, planes 1 and 3.
constexpr uint8_t HalfPlanes[2] = {0x05, 0x0A};

// 24 blanks, ESC L 576, 576 zero columns, CR LF: 606 bytes.
uint8_t* PutBlankGraphicsLine(uint8_t* out) {
  out = std::fill_n(out, DotMatrixMarginBlanks, PrinterBlank);
  *out++ = PrinterEscape;
  *out++ = EscPDoubleDensityImage;
  *out++ = CountLow;
  *out++ = CountHigh;
  out = std::fill_n(out, DotMatrixGraphicsCount, uint8_t{0});
  *out++ = PrinterCarriageReturn;
  *out++ = PrinterLineFeed;
  return out;
}

// Both image bytes of 8 pixels in one pass, the leftmost pixel in bit 7.
void FormImageBytes(const uint8_t* pixels, uint8_t halves[2]) {
  unsigned first = 0, second = 0;
  for (int k = 0; k < 8; ++k) {
    first = (first << 1) | ((pixels[k] & HalfPlanes[0]) != 0);
    second = (second << 1) | ((pixels[k] & HalfPlanes[1]) != 0);
  }
  halves[0] = static_cast<uint8_t>(first);
  halves[1] = static_cast<uint8_t>(second);
}

}  // namespace

uint8_t DotMatrixImageByte(const Surface& screen, int y, int i, int j) {
  uint8_t halves[2];
  FormImageBytes(screen.PageData(0) + y * ScreenWidth + 8 * i, halves);
  return halves[j];
}

DotMatrixFirstBlock BuildDotMatrixFirstBlock() {
  DotMatrixFirstBlock block;
  block[0] = PrinterEscape;
  block[1] = EscPLineSpacing72;
  block[2] = FirstLineSpacing72;
  PutBlankGraphicsLine(block.data() + 3);
  return block;
}

void BuildDotMatrixLine(const Surface& screen, int i, DotMatrixLine& line) {
  uint8_t* out = line.data();
  *out++ = PrinterEscape;
  *out++ = EscPLineSpacing216;
  *out++ = BandLineSpacing216;
  *out++ = PrinterEscape;
  *out++ = EscPDoubleDensityImage;
  *out++ = CountLow;
  *out++ = CountHigh;
  out = std::fill_n(out, BlankEdgeColumns, uint8_t{0});
  const uint8_t* strip = screen.PageData(0) + 8 * i;
  for (int y = PrintedRows - 1; y >= 0; --y, out += 2) FormImageBytes(strip + y * ScreenWidth, out);
  out = std::fill_n(out, BlankEdgeColumns, uint8_t{0});
  *out++ = PrinterCarriageReturn;
  *out = PrinterLineFeed;
}

DotMatrixLastBlock BuildDotMatrixLastBlock() {
  DotMatrixLastBlock block;
  uint8_t* out = PutBlankGraphicsLine(block.data());
  out[0] = PrinterEscape;
  out[1] = EscPInitialise;
  return block;
}

void DotMatrixDump(Program& p, const std::string& printerDevice) {
  p.IoFailed = 0;
  BlockFile printer(p.M.Files);
  printer.Rewrite(printerDevice);
  CheckIoResult(p);
  if (p.IoFailed) return;  // nothing was opened, so nothing is sent or closed
  DotMatrixFirstBlock first = BuildDotMatrixFirstBlock();
  printer.BlockWrite(first.data(), first.size());
  CheckIoResult(p);
  if (!p.IoFailed) {
    DotMatrixLine line;
    for (int i = 0;; ++i) {
      BuildDotMatrixLine(p.M.Screen, i, line);
      printer.BlockWrite(line.data(), line.size());
      CheckIoResult(p);
      if (p.IoFailed || EscapeRequested(p) || i == DotMatrixColumnBytes - 1) break;
    }
  }
  // After a failed write the closing line and the reset are not sent; after
  // ESC they are, so the printer is left initialised.
  if (!p.IoFailed) {
    DotMatrixLastBlock last = BuildDotMatrixLastBlock();
    printer.BlockWrite(last.data(), last.size());
    CheckIoResult(p);
  }
  printer.Close();
  CheckIoResult(p);
}

}  // namespace virn
