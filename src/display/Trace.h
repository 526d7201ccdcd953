// Draws the trace window of a page from the channel records.
#pragma once
#include "shell/Program.h"

namespace virn {

// Repaints the empty window and plots the visible samples (Single, Dual or
// XY); ends with page 0 as the drawing page.
void DrawTrace(Program& p, int page);

}  // namespace virn
