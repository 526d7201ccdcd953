// The read-out of a whole record, AdapterReadSamples(32766), on the simulated
// adapter against the same access sequence on a port that does nothing, both
// timed in the same run. Target: within twice the floor; the counter
// "x_null" is the ratio.
//
// The update-mode figure runs key U on the real clock for two seconds and
// counts the captures the adapter completed against those displayed, with
// "per_s" the displayed rate and "of_max" that rate against the adapter's
// best (one record of 32767 samples at 1 us, back to back).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "HeadlessInstance.h"
#include "adapter/Capture.h"
#include "adapter/PortLines.h"
#include "adapter/Protocol.h"
#include "display/Layout.h"
#include "display/Trace.h"
#include "platform/Clock.h"
#include "platform/KeyScript.h"
#include "platform/Port.h"
#include "shell/Program.h"
#include "sim/SimAdapter.h"

namespace {

using namespace virn;
using BenchClock = std::chrono::steady_clock;

class NullPort : public Port {
 public:
  uint8_t In(uint16_t) override { return 0; }
  void Out(uint16_t, uint8_t) override {}
};


// A program instance on the port `Io` forwards to, channel 1 active with
// the 32K record.
struct AdapterBench {
  explicit AdapterBench(std::unique_ptr<TickClock> clock)
      : In(support::HeadlessSetup().Named("virn-bench-adapter-").On(std::move(clock)).Behind(&Io).Unrecorded()),
        P(*In.P) {
    In.StartGraphics();
    for (int c = 1; c <= 2; ++c) {
      P.Channels[c].SampleBuffer = std::make_unique<uint8_t[]>(SampleBlockSize);
      P.Channels[c].LastSampleIndex = LongestLastSampleIndex;
      P.Channels[c].SamplePeriodMs = 0.001;
      P.Channels[c].FullScaleVolts = 1;
    }
    P.ActiveChannel = 1;
    P.WindowWidth = 500;
    P.PortBase = Lpt1Base;
    P.StatusPort = Lpt1Base + lines::StatusOffset;
    P.ControlPort = Lpt1Base + lines::ControlOffset;
    for (int v = 0; v < 256; ++v) P.XyColumnTable[v] = static_cast<int16_t>((384 + 500 * v) >> 8);
    Sim = std::make_unique<SimAdapter>(*In.Clock, SimSignal{}, Lpt1Base, [this] {
      const ChannelRecord& ch = P.Active();
      return SimPanel{ch.SamplePeriodMs, ch.FullScaleVolts, ch.StopMode != 0};
    });
    Io.Inner = Sim.get();
  }

  support::ForwardingPort Io;
  support::HeadlessInstance In;
  Program& P;
  std::unique_ptr<SimAdapter> Sim;
};

void BM_ReadOutSimVsNullPort(benchmark::State& state) {
  AdapterBench bench(MakeVirtualClock(DefaultVirtualStart()));
  NullPort null;
  // A completed capture in the adapter's memory to read.
  UpdateCapture(bench.P, true);
  double simSeconds = 0, nullSeconds = 0;
  for (auto _ : state) {
    bench.Io.Inner = &null;
    auto t0 = BenchClock::now();
    AdapterReadSamples(bench.P, LongestLastSampleIndex);
    auto t1 = BenchClock::now();
    bench.Io.Inner = bench.Sim.get();
    AdapterReadSamples(bench.P, LongestLastSampleIndex);
    auto t2 = BenchClock::now();
    benchmark::DoNotOptimize(bench.P.Active().SampleBuffer[SampleBlockSize - 1]);
    nullSeconds += std::chrono::duration<double>(t1 - t0).count();
    simSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["x_null"] = simSeconds / nullSeconds;
  state.counters["sim_ns_per_sample"] =
      1e9 * simSeconds / (static_cast<double>(state.iterations()) * SampleBlockSize);
}
BENCHMARK(BM_ReadOutSimVsNullPort)->Unit(benchmark::kMicrosecond);

// Counts the arms (one per displayed capture after the first) and the
// completions the host saw on the ready line.
class UpdateSpy : public Port {
 public:
  explicit UpdateSpy(SimAdapter& sim) : sim_(sim) {}
  uint8_t In(uint16_t address) override {
    const uint8_t v = sim_.In(address);
    if (address == Lpt1Base + lines::StatusOffset) {
      const bool ready = (v & lines::S3Ready) != 0;
      if (ready && !wasReady_) ++Completed;
      wasReady_ = ready;
    }
    return v;
  }
  void Out(uint16_t address, uint8_t value) override {
    using namespace lines;
    if (address == Lpt1Base + DataOffset && (value & D1Arm) && !(value & (D7ReadOut | D6Reset))) ++Arms;
    sim_.Out(address, value);
    if (!sim_.Ready()) wasReady_ = false;
  }
  int Arms = 0, Completed = 0;

 private:
  SimAdapter& sim_;
  bool wasReady_ = false;
};

void BM_UpdateModeRealClock(benchmark::State& state) {
  for (auto _ : state) {
    AdapterBench bench(MakeRealClock());
    UpdateSpy spy(*bench.Sim);
    bench.Io.Inner = &spy;
    std::vector<ScriptItem> keys;
    std::string error;
    ParseKeyScript("{WAIT:2}{ESC}", keys, error);
    bench.In.Keys->SetScript(std::move(keys));
    DrawFrames(bench.P);
    const double t0 = bench.In.Clock->Seconds();
    UpdateCapture(bench.P, false);
    const double took = bench.In.Clock->Seconds() - t0;
    const int displayed = spy.Arms - 1;  // every pass re-arms after its read
    state.counters["completed"] = spy.Completed;
    state.counters["displayed"] = displayed;
    state.counters["per_s"] = displayed / took;
    state.counters["of_max"] = displayed / took * (SimMemorySize * 1e-6);
  }
}
BENCHMARK(BM_UpdateModeRealClock)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
