// Writing the converter's outputs so that a failure never leaves a partial
// file: each goes to a temporary beside its final name and is renamed into
// place only when every output has been written.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "WaveformPair.h"

namespace virn::convert {

struct PendingOutput {
  std::filesystem::path Path;
  std::string Bytes;
};

// Writes all outputs, or none: on failure every temporary is removed and
// `failure` names the file that could not be written.
bool WriteOutputs(const std::vector<PendingOutput>& outputs, ConvertFailure& failure);

}  // namespace virn::convert
