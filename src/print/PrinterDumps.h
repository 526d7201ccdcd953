// The two screen dumps: PCL raster graphics and ESC/P bit image.
#pragma once
#include <string>

#include "shell/Program.h"

namespace virn {

void LaserJetDump(Program& p, int dpi, const std::string& printerDevice, bool compressed);
void DotMatrixDump(Program& p, const std::string& printerDevice);

}  // namespace virn
