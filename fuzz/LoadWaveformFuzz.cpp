// libFuzzer target: L on an arbitrary waveform file pair. The input up to its
// first NUL byte is FUZZ.DSC, the rest (when there is a NUL) FUZZ.WAV; the
// last byte picks the active channel and the display mode. After the load the
// record must be within the bounds every other command relies on.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "HeadlessInstance.h"
#include "files/Waveform.h"
#include "shell/Program.h"
#include "shell/Real48.h"

namespace {

using namespace virn;

// One directory for the whole run, removed when the fuzzer exits.
struct WorkDirectory {
  WorkDirectory()
      : Path(std::filesystem::temp_directory_path() /
             ("virn-fuzz-load-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(Path);
  }
  ~WorkDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::filesystem::path Path;
};

void WriteBytes(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const WorkDirectory work;
  const std::filesystem::path& dir = work.Path;
  size_t split = 0;
  while (split < size && data[split] != 0) ++split;
  WriteBytes(dir / "FUZZ.DSC", data, split);
  if (split < size)
    WriteBytes(dir / "FUZZ.WAV", data + split + 1, size - split - 1);
  else
    std::filesystem::remove(dir / "FUZZ.WAV");

  // A headless program instance on a virtual clock, brought up as the main
  // sequence does, from a settings file of the defaults.
  support::HeadlessInstance instance(support::HeadlessSetup().InDir(dir).Unrecorded());
  instance.Start();
  Program& p = *instance.P;
  const uint8_t pick = size ? data[size - 1] : 0;
  p.ActiveChannel = static_cast<int16_t>(1 + (pick & 1));
  p.DisplayMode = static_cast<uint8_t>((pick >> 1) % 3);
  std::string error;
  instance.Type("FUZZ{ENTER}{ENTER}{ENTER}{ENTER}", error);
  try {
    LoadWaveform(p);
  } catch (const QuitRequest&) {
    // More reports than keys: the operator closed the window.
  }

  const ChannelRecord& record = p.Active();
  if (record.LastSampleIndex < BufferSizeTable[1] || record.LastSampleIndex > LongestLastSampleIndex ||
      !std::isfinite(record.SamplePeriodMs) || record.SamplePeriodMs < RoundToReal48(0.001) ||
      record.SamplePeriodMs != RoundToReal48(record.SamplePeriodMs)) {
    std::fprintf(stderr, "record out of bounds: last %d, period %g\n", record.LastSampleIndex,
                 record.SamplePeriodMs);
    std::abort();
  }
  return 0;
}
