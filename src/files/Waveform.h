// The waveform file pair NAME.DSC (description and settings) + NAME.WAV
// (raw samples).
#pragma once
#include "shell/Program.h"

namespace virn {

void SaveWaveform(Program& p);
void LoadWaveform(Program& p);

}  // namespace virn
