#include "files/FileList.h"

#include <string>
#include <vector>

#include "display/Layout.h"
#include "input/Keys.h"

namespace virn {

namespace {

constexpr int FirstListRow = 35;
constexpr int LastListRow = 42;
constexpr int SlotWidth = 16;  // five names to a row, at columns 1, 17, 33, 49, 65
constexpr int LastColumn = 80;

// Text rows 35 to 43 across the screen: the menu rows and the message line.
void BlankListingArea(Program& p) {
  FillBox(p, 0, (FirstListRow - 1) * p.CellHeight, ScreenWidth - 1,
          MessageRow * p.CellHeight - 1, 0);
}

}  // namespace

void ListWaveformFiles(Program& p) {
  BlankListingArea(p);
  p.M.Screen.SetColor(p.LabelColour);

  int row = FirstListRow, column = 1;
  for (const std::string& name : p.M.Files.FindFiles("*.WAV")) {
    GotoCell(p, row, column);
    DrawText(p, name);
    column += SlotWidth;
    if (column > LastColumn) {
      column = 1;
      if (++row > LastListRow) break;  // names past the 40th are not shown
    }
  }
  if (column != 1) ++row;
  GotoCell(p, row, 1);
  DrawText(p, "Press any key...");

  ReadKeyCode(p);
  BlankListingArea(p);
  p.M.Screen.SetColor(p.TextColour);
}

}  // namespace virn
