// The virn-convert command line: which outputs to write from which
// waveform pair, and the run that writes them.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace virn::convert {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;    // bad input or an output that could not be written
inline constexpr int ExitBadUsage = 2;  // bad options

struct RequestedOutput {
  bool Wanted = false;
  std::string Path;  // empty: the default, base name + extension
};

struct ConvertOptions {
  bool Help = false;
  std::string Name;  // the waveform pair, with or without .DSC / .WAV
  RequestedOutput Csv, Wav, Sr;
};

// Parses the arguments after the program name. False with `problem` set
// (one line, naming the option) for an unknown option, a missing or extra
// name, no output chosen, or two outputs to one file.
bool ParseConvertOptions(const std::vector<std::string>& args, ConvertOptions& options,
                         std::string& problem);

std::string ConvertHelpText();

// Reads the pair and writes the chosen outputs; failures and notes go to
// `err` as "virn-convert: FILE: problem". Returns ExitOk or ExitFailed.
int RunConvert(const ConvertOptions& options, std::ostream& err);

}  // namespace virn::convert
