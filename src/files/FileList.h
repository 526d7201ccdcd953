// Lists the *.WAV files over the menu area.
#pragma once
#include "shell/Program.h"

namespace virn {

void ListWaveformFiles(Program& p);

}  // namespace virn
