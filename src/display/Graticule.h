// The dotted graticule, the cached empty trace window and the page copy.
#pragma once
#include "shell/Program.h"

namespace virn {

void DrawGraticule(Program& p);
void BuildBackgroundCache(Program& p, int x1, int y1, int x2, int y2, int colour, int page);
void RestoreBackground(Program& p, int page);
void CopyTraceWindow(Program& p, int fromPage, int toPage);
void FreeBackgroundCache(Program& p);

}  // namespace virn
