/*
 * Asks for the printer type, the LaserJet options and the port one key at a time, then stamps the
 * page and hands it to one of the two dumps. Nothing is stamped or sent until a port is chosen, so
 * leaving earlier only clears the message. The stamp must be drawn before the dump, which reads
 * the pixels of the page; afterwards its row is blanked and the menu drawn again.
 */
#include "print/PrintCommand.h"

#include "display/Layout.h"
#include "display/Panel.h"
#include "input/Keys.h"
#include "print/PrinterDumps.h"

namespace virn {

namespace {

constexpr char MonthNames[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
constexpr int StampRow = 35;
constexpr int DateColumn = 10;
constexpr int TimeColumn = 40;

std::string MonthName(int month) {
  if (month < 1 || month > 12) return "???";
  // Month 5 starts at offset 3 * 5 - 3 = 12, which is MAY.
  return std::string(MonthNames + 3 * month - 3, 3);
}

// Any key but 1, 2 and 4 means 150 dpi, ESC included, so this question cannot cancel the print.
int ResolutionForKey(uint8_t key) {
  switch (key) {
    case '1': return 75;
    case '2': return 100;
    case '4': return 300;
    default: return 150;
  }
}

// Row 35 becomes part of the printout: the date and time of the print.
void DrawStamp(Program& p) {
  p.M.Screen.SetColor(p.HighlightColour);
  GotoCell(p, StampRow, 1);
  DrawText(p, Blanks(80));
  // One reading of the clock, so that date and time belong together even
  // when the print starts on the stroke of midnight.
  LocalDateTime now = p.M.Clock.Now();
  GotoCell(p, StampRow, DateColumn);
  DrawText(p, "DATE :" + ZeroPadded(now.Day, 2) + "-" + MonthName(now.Month) + "-" +
                  IntToText(now.Year));
  GotoCell(p, StampRow, TimeColumn);
  DrawText(p, "TIME : " + ZeroPadded(now.Hour, 2) + ":" + ZeroPadded(now.Minute, 2) + ":" +
                  ZeroPadded(now.Second, 2));
}

}  // namespace

void PrintScreen(Program& p) {
  ShowMessage(p, "Select printer type : (1)-HP LaserJet/DeskJet    (2)-IBM/EPSON     ESC-Exit");
  uint8_t type = ReadKeyCode(p);
  if (type == KeyEscape) {
    ShowMessage(p, "");
    return;
  }
  // Every key but 1 and ESC selects the dot-matrix dump, which takes neither dpi nor compressed.
  bool laserJet = type == '1';
  int dpi = 0;
  bool compressed = false;
  if (laserJet) {
    ShowMessage(p, "Select print resolution in DPI : (1)-75  (2)-100  (3)-150  (4)-300");
    dpi = ResolutionForKey(ReadKeyCode(p));
    ShowMessage(p, "Compressed printout (Y/N) ?");
    uint8_t answer = ReadKeyCode(p);
    compressed = answer == 'Y' || answer == 'y';
  }

  ShowMessage(p, "Dump screen to which port : (1)-LPT1   (2)-LPT2   (3)-LPT3   ESC-Exit");
  uint8_t port = ReadKeyCode(p);
  // Any key outside 1 to 3 cancels, not just ESC. The key's own character completes the device
  // name: '2' gives LPT2.
  if (port < '1' || port > '3') {
    ShowMessage(p, "");
    return;
  }
  std::string printerDevice = std::string("LPT") + static_cast<char>(port);

  DrawStamp(p);
  std::string description = laserJet ? "HP LaserJet at " + IntToText(dpi) + " DPI resolution..."
                                     : std::string("EPSON/IBM Compatible...");
  ShowMessage(p, "Printing to " + description);
  if (laserJet)
    LaserJetDump(p, dpi, printerDevice, compressed);
  else
    DotMatrixDump(p, printerDevice);
  // The dumps also return here after ESC or a device error, so the beep and the clean-up follow
  // those too.
  AlertBeep(p);

  GotoCell(p, StampRow, 1);
  DrawText(p, Blanks(80));
  DrawMenu(p);
  ShowMessage(p, "");
}

}  // namespace virn
