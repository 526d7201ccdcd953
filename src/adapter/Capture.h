// The capture commands: update / one shot, retrieve, data logging.
#pragma once
#include "shell/Program.h"

namespace virn {

void UpdateCapture(Program& p, bool oneShot);
void RetrieveData(Program& p);
void LogData(Program& p);

}  // namespace virn
