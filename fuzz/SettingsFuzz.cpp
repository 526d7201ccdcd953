// libFuzzer target: start-up on an arbitrary MORBVIRN.CFG. Whatever the file
// holds, the state afterwards is one the program can run with: a record
// length from 4095 to 32766 on both channels, one of the three printer-port
// addresses, a finite period. Saving it and starting again reads back the
// same settings.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HeadlessInstance.h"
#include "shell/Program.h"
#include "shell/Real48.h"
#include "shell/Settings.h"

namespace {

using namespace virn;

struct WorkDirectory {
  WorkDirectory()
      : Path(std::filesystem::temp_directory_path() / ("virn-fuzz-settings-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(Path);
  }
  ~WorkDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::filesystem::path Path;
};

[[noreturn]] void Fail(const char* what, const Program& p) {
  std::fprintf(stderr, "settings: %s (port %X, last %d, period %g)\n", what, p.PortBase,
               p.Channels[1].LastSampleIndex, p.Channels[1].SamplePeriodMs);
  std::abort();
}

// A headless program instance as the main sequence brings it up, with keys
// enough for every error report the settings file can cause.
struct Instance {
  explicit Instance(const std::filesystem::path& dir)
      : In(support::HeadlessSetup().InDir(dir).Unrecorded()), P(*In.P) {
    std::string error;
    In.Type("{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}", error);
  }
  // The graphics start-up and InitialiseState from the settings file; a quit
  // (the keys ran out during a report) still leaves a complete state.
  void Start() {
    try {
      In.Start(true);
    } catch (const QuitRequest&) {
    }
  }
  support::HeadlessInstance In;
  Program& P;
};

void CheckState(const Program& p) {
  for (int c = 1; c <= 2; ++c) {
    const ChannelRecord& ch = p.Channels[c];
    if (ch.LastSampleIndex < BufferSizeTable[1] || ch.LastSampleIndex > LongestLastSampleIndex)
      Fail("record length out of range", p);
    if (!std::isfinite(ch.SamplePeriodMs)) Fail("period not finite", p);
    if (ch.SamplePeriodMs != RoundToReal48(ch.SamplePeriodMs)) Fail("period not a 6-byte real", p);
    if (!ch.SampleBuffer) Fail("no sample block", p);
  }
  if (p.PortBase != Lpt1Base && p.PortBase != Lpt2Base && p.PortBase != MdpaBase) Fail("not a printer port", p);
  if (p.StatusPort != p.PortBase + 1 || p.ControlPort != p.PortBase + 2) Fail("registers of another port", p);
  const ChannelRecord &a = p.Channels[1], &b = p.Channels[2];
  if (a.FullScaleVolts != b.FullScaleVolts || a.SamplePeriodMs != b.SamplePeriodMs ||
      a.LastSampleIndex != b.LastSampleIndex || a.StopMode != b.StopMode)
    Fail("channel 2 not a copy of channel 1", p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const WorkDirectory work;
  const std::filesystem::path& dir = work.Path;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    std::ofstream out(dir / SettingsFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  Instance first(dir);
  first.Start();
  CheckState(first.P);

  // What the quit writes, the next start reads back as it was written.
  const Program& p = first.P;
  const ChannelRecord kept{nullptr, p.Channels[1].FullScaleVolts, p.Channels[1].SamplePeriodMs,
                           p.Channels[1].LastSampleIndex, p.Channels[1].StopMode};
  const uint16_t port = p.PortBase;
  const int16_t graticule = p.GraticuleOn, hostTrigger = p.HostTrigger;
  first.In.Keys->EnterShutdown();
  SaveSettingsAndRelease(first.P);
  const std::string written = [&] {
    std::ifstream in(dir / SettingsFile, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  if (written.empty()) return 0;  // the save itself failed and reported it

  Instance second(dir);
  second.Start();
  CheckState(second.P);
  const Program& q = second.P;
  const ChannelRecord& ch = q.Channels[1];
  if (q.PortBase != port || q.GraticuleOn != graticule || q.HostTrigger != hostTrigger ||
      ch.FullScaleVolts != kept.FullScaleVolts || ch.LastSampleIndex != kept.LastSampleIndex ||
      ch.StopMode != kept.StopMode)
    Fail("a saved setting reads back differently", q);
  // The file keeps three decimals, so the period comes back as that text reads.
  if (ch.SamplePeriodMs != RoundToReal48(std::strtod(RealText(kept.SamplePeriodMs).c_str(), nullptr)))
    Fail("the saved period reads back differently", q);
  return 0;
}
