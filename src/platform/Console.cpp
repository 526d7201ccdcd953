// The text console on standard output.
#include "platform/Console.h"

#include <unistd.h>

#include <cstdio>

namespace virn {

// Only a terminal understands the clear sequence; a pipe or a file gets the
// lines alone.
void StdoutConsole::ClearScreen() {
  if (!isatty(STDOUT_FILENO)) return;
  std::fputs("\033[H\033[2J", stdout);
  std::fflush(stdout);
}

void StdoutConsole::WriteLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace virn
