// E on a 32 K record against the floor: the same bytes written to a file
// with one write call. The export should stay within three times the floor.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "HeadlessInstance.h"
#include "files/AsciiExport.h"
#include "platform/KeyScript.h"
#include "shell/Program.h"

namespace {

using namespace virn;

// A headless program instance on a virtual clock in a fresh directory,
// holding a 32 K record of noise in channel 1.
struct ExportBench {
  ExportBench()
      : In(support::HeadlessSetup().Named("virn-bench-export-").Unrecorded()), P(*In.P), Dir(In.Dir()) {
    In.Start();
    std::mt19937 noise(1);
    for (int k = 0; k < SampleBlockSize; ++k) P.Channels[1].SampleBuffer[k] = static_cast<uint8_t>(noise());
    for (int k = 0; k <= P.Channels[1].LastSampleIndex; ++k)
      Expected += std::to_string(P.Channels[1].SampleBuffer[k]) + "\r\n";
  }
  void Export() {
    std::vector<ScriptItem> keys;
    std::string error;
    // The closing key waits until the export is done (the virtual clock jumps).
    ParseKeyScript("B{ENTER}{WAIT:100}{ENTER}", keys, error);
    In.Keys->SetScript(std::move(keys));
    ExportAscii(P);
  }

  support::HeadlessInstance In;
  Program& P;
  const std::filesystem::path Dir;
  std::string Expected;  // the file the export writes
};

void BM_ExportAscii32K(benchmark::State& state) {
  ExportBench bench;
  for (auto _ : state) bench.Export();
  std::ifstream in(bench.Dir / "B.ASC", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (written != bench.Expected) state.SkipWithError("the export wrote other bytes");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.Expected.size()));
}
BENCHMARK(BM_ExportAscii32K)->Unit(benchmark::kMicrosecond);

// The floor: create, one write of the whole text, close.
void BM_OneWriteOfTheSameBytes(benchmark::State& state) {
  ExportBench bench;
  const std::string path = (bench.Dir / "F.ASC").string();
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bench.Expected.data(), bench.Expected.size()) !=
                      static_cast<ssize_t>(bench.Expected.size()))
      state.SkipWithError("write failed");
    if (fd >= 0) ::close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.Expected.size()));
}
BENCHMARK(BM_OneWriteOfTheSameBytes)->Unit(benchmark::kMicrosecond);

// For reference: the floor with the durability the file layer gives every
// rewritten file (its data synced before the file is put in place).
void BM_OneWriteAndSyncOfTheSameBytes(benchmark::State& state) {
  ExportBench bench;
  const std::string path = (bench.Dir / "F.ASC").string();
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 ||
        ::write(fd, bench.Expected.data(), bench.Expected.size()) !=
            static_cast<ssize_t>(bench.Expected.size()) ||
        ::fsync(fd) != 0)
      state.SkipWithError("write failed");
    if (fd >= 0) ::close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.Expected.size()));
}
BENCHMARK(BM_OneWriteAndSyncOfTheSameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
