// Export of the active channel as one decimal sample per line (NAME.ASC).
#pragma once
#include "shell/Program.h"

namespace virn {

void ExportAscii(Program& p);

}  // namespace virn
