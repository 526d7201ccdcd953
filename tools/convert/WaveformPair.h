// Reading a waveform file pair: NAME.DSC (a description line and five
// numeric settings, CR LF text) and NAME.WAV (raw unsigned sample bytes, no
// header). Self-contained, so the converter does not depend on the program.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace virn::convert {

// The record limits the program applies when it loads a pair.
inline constexpr int MinLastSampleIndex = 4095;   // smallest record: 4096 samples
inline constexpr int MaxLastSampleIndex = 32766;  // largest record: 32767 samples
inline constexpr double MinSamplePeriodMs = 0.001;  // 1 microsecond per sample
inline constexpr std::size_t MaxDescriptionLength = 255;

struct WaveformPair {
  std::string Description;  // code page 437 bytes, at most 255
  int GraticuleOn = 0;
  int FullScaleVolts = 0;
  double SamplePeriodMs = 0;
  int LastSampleIndex = 0;
  int StopMode = 0;
  std::vector<std::uint8_t> Samples;  // exactly LastSampleIndex + 1 bytes
};

// Where a failure happened and what it was, for a one-line report.
struct ConvertFailure {
  std::string File;
  std::string Problem;
};

// Parses the text of a description file into the settings of `pair` (not
// the samples) and applies the program's lower bounds. A number that is not
// a number, lies outside the 16-bit range, a period that is not above zero or
// a record longer than 32767 samples fails with `problem` set.
bool ParseDescription(std::string_view text, WaveformPair& pair, std::string& problem);

// The base name (NAME with a trailing .DSC or .WAV in any case removed).
std::string PairBaseName(const std::string& name);

// The file `base + extension`, or, when that does not exist, the one entry
// of its folder whose name differs from it only in letter case, as DOS
// names did. The name as built when neither exists.
std::filesystem::path FindPairFile(const std::string& base, std::string_view extension);

// Reads both files of the pair named by `name` (with or without extension).
// The sample file must hold at least LastSampleIndex + 1 bytes; bytes past
// the record are ignored, as the program ignores them. On failure, says
// which file and why. `dscPath` / `wavPath` receive the files used.
bool LoadWaveformPair(const std::string& name, WaveformPair& pair, ConvertFailure& failure,
                      std::filesystem::path* dscPath = nullptr,
                      std::filesystem::path* wavPath = nullptr);

}  // namespace virn::convert
