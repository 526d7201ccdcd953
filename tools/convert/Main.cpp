// virn-convert: turns a VIRN waveform file pair into CSV, RIFF/WAVE or a
// sigrok session.
#include <iostream>
#include <string>
#include <vector>

#include "ConvertCommand.h"

int main(int argc, char** argv) {
  using namespace virn::convert;
  std::vector<std::string> args(argv + 1, argv + argc);
  ConvertOptions options;
  std::string problem;
  if (!ParseConvertOptions(args, options, problem)) {
    std::cerr << "virn-convert: " << problem << "\n";
    return ExitBadUsage;
  }
  if (options.Help) {
    std::cout << ConvertHelpText();
    return ExitOk;
  }
  return RunConvert(options, std::cerr);
}
