// Soak run: a headless program instance on the simulated adapter and the
// virtual clock, first in update mode for 100 000 completed captures, then
// data logging over a whole 32 K record at one sample per second. Memory
// must stay flat once the first thousand captures have run: the resident
// set may not grow by more than a small margin after that point.
//
//   virn_soak [captures]     (default 100000; exit 1 on a failure)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "HeadlessInstance.h"
#include "adapter/Capture.h"
#include "adapter/PortLines.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Port.h"
#include "shell/Program.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "sim/SimAdapter.h"

namespace {

using namespace virn;
using namespace virn::lines;
using WallClock = std::chrono::steady_clock;

constexpr long CapturesForBaseline = 1000;
constexpr long DefaultCaptures = 100000;
// Growth of the resident set allowed after the baseline: room for the
// allocator's bookkeeping, not for anything kept per capture (a leak of even
// 64 bytes a capture would pass 6 MB over the run).
constexpr long RssMarginKb = 2048;
constexpr int16_t LoggingSeconds = 1;

struct Memory {
  long RssKb = 0, PeakKb = 0;
};

Memory ReadMemory() {
  Memory m;
  std::ifstream status("/proc/self/status");
  std::string key;
  long value;
  while (status >> key) {
    if (key == "VmRSS:" && status >> value) m.RssKb = value;
    if (key == "VmHWM:" && status >> value) m.PeakKb = value;
  }
  if (m.PeakKb == 0) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    m.PeakKb = usage.ru_maxrss;
  }
  return m;
}

class NullConsole : public TextConsole {
 public:
  void ClearScreen() override {}
  void WriteLine(const std::string&) override {}
};

// A square wave: the adapter model fills all 32 K cells of every capture, and
// a square costs it no sine per sample, which keeps the run to minutes.
SimSignal SoakSignal() {
  SimSignal signal;
  signal.Kind = SimSignal::Shape::Square;
  return signal;
}

// The adapter model on the clock (one port-access quantum per access), and
// what it did on the wire counted: a capture completes when the host sees the
// ready line while the adapter is armed (D1 set, D7 clear), which happens once
// per capture since the read-out follows at once; a logged sample is a rising
// edge of the host clock line D2.
class CountingPort : public Port {
 public:
  CountingPort(TickClock& clock, std::function<SimPanel()> panel)
      : sim_(MakeSimAdapter(clock, SoakSignal(), Lpt1Base, std::move(panel))), clocked_(*sim_, clock) {}
  uint8_t In(uint16_t address) override {
    const uint8_t value = clocked_.In(address);
    if (address == Lpt1Base + StatusOffset && (value & S3Ready) && (data_ & D1Arm) && !(data_ & D7ReadOut)) {
      ++Captures;
      if (OnCapture) OnCapture(Captures);
    }
    return value;
  }
  void Out(uint16_t address, uint8_t value) override {
    if (address == Lpt1Base + DataOffset) {
      if ((value & D2HostClock) && !(data_ & D2HostClock)) ++ClockPulses;
      data_ = value;
    }
    clocked_.Out(address, value);
  }
  long Captures = 0, ClockPulses = 0;
  std::function<void(long)> OnCapture;

 private:
  std::unique_ptr<Port> sim_;
  ClockedPort clocked_;
  uint8_t data_ = 0;
};

// A program instance as the tests build one, without a recording port (its
// log would grow without end) and with the adapter model behind it, started
// from a settings file of the defaults.
struct Instance {
  explicit Instance(const std::filesystem::path& dir)
      : In(support::HeadlessSetup()
               .InDir(dir)
               .Behind([](support::HeadlessInstance& in) {
                 return std::make_unique<CountingPort>(*in.Clock, [&in] {
                   const ChannelRecord& ch = in.P->Active();
                   return SimPanel{ch.SamplePeriodMs, ch.FullScaleVolts, ch.StopMode != 0};
                 });
               })
               .Unrecorded()
               .WritingTo(Console)),
        Counter(static_cast<CountingPort&>(*In.OwnedInner)),
        P(*In.P) {
    In.WriteFile(SettingsFile, support::DefaultSettingsText);
    In.Start(true);
  }

  NullConsole Console;
  support::HeadlessInstance In;
  CountingPort& Counter;
  Program& P;
};

double SecondsSince(WallClock::time_point start) {
  return std::chrono::duration<double>(WallClock::now() - start).count();
}

int Run(const std::filesystem::path& dir, long captures) {
  Instance in(dir);
  Program& p = in.P;
  bool failed = false;

  // Update mode until `captures` have completed; ESC is pressed from the
  // wire counter, so the run ends at the next key poll after the last one.
  Memory baseline, atEnd;
  in.Counter.OnCapture = [&](long n) {
    if (n == CapturesForBaseline) baseline = ReadMemory();
    if (n == captures) in.In.Keys->Press("\x1b");
  };
  const Memory atStart = ReadMemory();
  auto start = WallClock::now();
  double virtualStart = in.In.Clock->Seconds();
  UpdateCapture(p, false);
  atEnd = ReadMemory();
  const double updateWall = SecondsSince(start);
  std::printf("update mode: %ld captures in %.1f s (%.1f s on the virtual clock)\n", in.Counter.Captures,
              updateWall, in.In.Clock->Seconds() - virtualStart);
  std::printf("  RSS at start %ld kB; after %ld captures %ld kB (peak %ld kB); after %ld captures %ld kB (peak %ld kB)\n",
              atStart.RssKb, CapturesForBaseline, baseline.RssKb, baseline.PeakKb, in.Counter.Captures, atEnd.RssKb,
              atEnd.PeakKb);
  if (in.Counter.Captures < captures) {
    std::printf("FAIL: only %ld captures completed\n", in.Counter.Captures);
    failed = true;
  }
  if (atEnd.RssKb - baseline.RssKb > RssMarginKb || atEnd.PeakKb - baseline.PeakKb > RssMarginKb) {
    std::printf("FAIL: memory grew by more than %ld kB after the first %ld captures\n", RssMarginKb,
                CapturesForBaseline);
    failed = true;
  }

  // Data logging over the whole record: one host clock pulse per sample and
  // a wait of one second (of the virtual clock) after each.
  p.HostClockSeconds = LoggingSeconds;
  const long pulsesBefore = in.Counter.ClockPulses;
  start = WallClock::now();
  virtualStart = in.In.Clock->Seconds();
  LogData(p);
  const Memory afterLogging = ReadMemory();
  const long pulses = in.Counter.ClockPulses - pulsesBefore;
  std::printf("data logging: %ld clock pulses in %.1f s (%.0f s on the virtual clock); RSS %ld kB (peak %ld kB)\n",
              pulses, SecondsSince(start), in.In.Clock->Seconds() - virtualStart, afterLogging.RssKb,
              afterLogging.PeakKb);
  if (pulses != p.Active().LastSampleIndex) {
    std::printf("FAIL: %ld clock pulses for a record of %d samples\n", pulses, p.Active().LastSampleIndex);
    failed = true;
  }
  if (p.Active().SamplePeriodMs != LoggingSeconds * 1000.0) {
    std::printf("FAIL: logging left a period of %g ms\n", p.Active().SamplePeriodMs);
    failed = true;
  }

  SaveSettingsAndRelease(p);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long captures = argc > 1 ? std::strtol(argv[1], nullptr, 10) : DefaultCaptures;
  if (captures < CapturesForBaseline) {
    std::fprintf(stderr, "virn_soak: at least %ld captures\n", CapturesForBaseline);
    return 2;
  }
  std::random_device rd;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("virn-soak-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  int code = 1;
  try {
    code = Run(dir, captures);
  } catch (const QuitRequest&) {
    std::fprintf(stderr, "virn_soak: the keyboard asked to quit\n");
  } catch (const RunTimeError& e) {
    std::fprintf(stderr, "virn_soak: run-time error %d\n", e.Code);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::puts(code == 0 ? "soak passed" : "soak FAILED");
  return code;
}
