#include <cstring>

#include "input/Keys.h"
#include "platform/DosFiles.h"
#include "print/PrinterCodes.h"
#include "print/PrinterDumps.h"
#include "shell/Errors.h"

namespace virn {

namespace {

constexpr char StartRaster[] = "*r0A";
constexpr char TransferRow[] = "*b70W";
constexpr char EndRaster[] = "*rB";
constexpr char StepNone[] = "*p+0Y";
constexpr char StepOneUnit[] = "*p+1Y";

// Copies ESC + command into out, returns the position after it.
uint8_t* PutCommand(uint8_t* out, const char* command) {
  *out++ = PrinterEscape;
  size_t length = std::strlen(command);
  std::memcpy(out, command, length);
  return out + length;
}

}  // namespace

std::string LaserJetHeader(int dpi) {
  return std::string(1, static_cast<char>(PrinterEscape)) + "*t" + std::to_string(dpi) + "R";
}

void BuildLaserJetRow(const Surface& screen, int x, uint8_t* row) {
  // Page 0 is the page on view and the drawing page while printing; its
  // colours are read straight from the frame buffer, one column at a time.
  const uint8_t* column = screen.PageData(0) + x;
  for (int k = 0; k < LaserJetRowBytes; ++k) {
    int top = PrintedRows - 1 - 4 * k;  // the byte's first (leftmost) pixel
    uint8_t byte = 0;
    for (int t = 0; t < 4; ++t)
      if (column[(top - t) * ScreenWidth] != 0) byte |= static_cast<uint8_t>(0xC0 >> (2 * t));
    row[k] = byte;
  }
}

void BuildLaserJetGroup(const Surface& screen, int x, bool compressed, LaserJetGroup& group) {
  uint8_t* out = PutCommand(group.data(), StartRaster);
  out = PutCommand(out, TransferRow);
  BuildLaserJetRow(screen, x, out);
  out = PutCommand(out + LaserJetRowBytes, EndRaster);
  PutCommand(out, compressed ? StepNone : StepOneUnit);
}

void LaserJetDump(Program& p, int dpi, const std::string& printerDevice, bool compressed) {
  p.IoFailed = 0;
  BlockFile printer(p.M.Files);
  printer.Rewrite(printerDevice);
  CheckIoResult(p);
  std::string header = LaserJetHeader(dpi);
  printer.BlockWrite(header.data(), header.size());
  CheckIoResult(p);
  if (!p.IoFailed) {
    LaserJetGroup group;
    for (int x = 0;; ++x) {
      BuildLaserJetGroup(p.M.Screen, x, compressed, group);
      printer.BlockWrite(group.data(), group.size());
      CheckIoResult(p);
      if (EscapeRequested(p) || p.IoFailed || x == ScreenWidth - 1) break;
    }
    // The page is ejected however the columns ended, a partial one included.
    printer.BlockWrite(&PrinterFormFeed, 1);
    CheckIoResult(p);
  }
  printer.Close();
  CheckIoResult(p);
  p.IoFailed = 0;
}

}  // namespace virn
