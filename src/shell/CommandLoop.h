// The instrument's main loop: one pass per key until Q.
#pragma once
#include "shell/Program.h"

namespace virn {

void CommandLoop(Program& p);

}  // namespace virn
