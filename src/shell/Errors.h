// The I/O check after every file or device operation and the error report
// on the message line.
#pragma once
#include <string>

#include "shell/Program.h"

namespace virn {

std::string ErrorText(int code);  // the table's text, or "#" + code
void CheckIoResult(Program& p);
void ReportError(Program& p, int code);

}  // namespace virn
