// The main sequence: graphics, colours, state, command loop, shutdown.
#pragma once
#include "platform/FrontEnd.h"
#include "shell/Program.h"

namespace virn {

// Runs the program on an assembled machine and returns its exit code.
int RunMainSequence(Program& p, FrontEnd& frontEnd);
void SelectColours(Program& p);

}  // namespace virn
