// The one-key menu, the panel of channel and window values, and the scroll bar.
#pragma once
#include <string>

#include "shell/Program.h"

namespace virn {

void DrawMenu(Program& p);
void DrawPanelValues(Program& p);
void DrawTimingValues(Program& p);
std::string FormatTime(double milliseconds);
void DrawScrollBar(Program& p);

}  // namespace virn
