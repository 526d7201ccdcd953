// The print dialog, the date and time stamp and the hand-over to a dump.
#pragma once
#include "shell/Program.h"

namespace virn {

void PrintScreen(Program& p);

}  // namespace virn
