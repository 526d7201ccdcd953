// Reads back what the screen dumps send to a printer and lays the dots out on
// paper, so a printout can be looked at without a printer. Two languages, told
// apart by the first bytes of the stream:
//
//  - HP PCL raster graphics: ESC *t#R (resolution 75, 100, 150 or 300 dpi),
//    ESC *r#A (start raster at the left edge), ESC *b#W + # bytes (one raster
//    row), ESC *rB (end raster), ESC *p#Y (vertical move in PCL units of
//    1/300 inch, relative with a sign), FF (eject the page). The paper is a
//    Letter page (8.5 x 11 inch) at 300 dots per inch, the engine's own
//    resolution: a raster dot at R dpi covers 300/R x 300/R paper dots, and
//    every raster row moves the cursor down by 300/R units.
//  - Epson ESC/P bit image for 8-pin heads: ESC @, ESC A n (line spacing
//    n/72 inch), ESC 3 n (n/216 inch), ESC L nL nH + data (double-density bit
//    image, 120 columns per inch, bit 7 the top pin), CR, LF (also returns the
//    head), blank (one pica character, 1/10 inch). The paper is 8 inches wide
//    (80 pica columns) at 120 dots per inch across and 72 per inch down, the
//    pin pitch; line feeds are kept in 1/216 inch and a band starts on the
//    1/72-inch row at or above its position. Continuous paper, shown as
//    11-inch sheets as far down as ink was laid.
//
// The origin is the top left of the printable area (no printer margins).
// Anything outside those commands, a stream cut short, or a count that runs
// past the end is refused with the offset of the offending byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace virn::preview {

enum class PrinterLanguage { Pcl, EscP };

// Sheets of paper one below the other, one bit per dot, allocated when ink
// first reaches them.
class Paper {
 public:
  Paper() = default;
  Paper(int sheetWidth, int sheetHeight, int dpiX, int dpiY);

  int SheetWidth() const { return sheetWidth_; }
  int SheetHeight() const { return sheetHeight_; }
  int DpiX() const { return dpiX_; }
  int DpiY() const { return dpiY_; }
  int Sheets() const { return sheets_; }
  int Height() const { return sheetHeight_ * sheets_; }
  void SetSheets(int sheets) { sheets_ = sheets; }

  // y runs over all sheets; dots outside the paper are dropped / read as 0.
  bool Dot(int64_t x, int64_t y) const;
  void Ink(int64_t x, int64_t y);
  // The lowest inked row + 1 (0 when nothing was printed).
  int64_t InkedRows() const { return inkedRows_; }
  // One row of PNG-style packed bits (bit 7 the leftmost dot; 1 = ink).
  void PackedRow(int y, uint8_t* out) const;
  size_t RowBytes() const { return static_cast<size_t>(sheetWidth_ + 7) / 8; }

 private:
  int sheetWidth_ = 0, sheetHeight_ = 0, dpiX_ = 0, dpiY_ = 0;
  int sheets_ = 1;
  int64_t inkedRows_ = 0;
  std::vector<std::vector<uint8_t>> bits_;  // per sheet; empty while blank
};

// Most sheets one stream may fill; more is refused rather than allocated.
constexpr int MaxSheets = 32;

struct Refusal {
  size_t Offset = 0;
  int Byte = -1;  // the offending byte, or -1 at the end of the input
  std::string Reason;
};

struct PreviewResult {
  PrinterLanguage Language = PrinterLanguage::Pcl;
  Paper Sheet;
  int Dpi = 0;  // PCL: the raster resolution last set
};

// Interprets a whole stream. False with `refusal` filled when it is not one
// this tool understands; never reads outside [data, data + size).
bool InterpretPrinterStream(const uint8_t* data, size_t size, PreviewResult& result,
                            Refusal& refusal);
// "virn-print-preview: FILE: offset N: unexpected byte 0xXX (reason)".
std::string FormatRefusal(const std::string& file, const Refusal& refusal);

// Writes the paper as a 1-bit greyscale PNG (black ink on white) with its
// dots per inch recorded; false with `error` on failure.
bool WritePaperPng(const Paper& paper, const std::string& path, std::string& error);

}  // namespace virn::preview
