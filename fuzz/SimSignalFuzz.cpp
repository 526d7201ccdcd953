// libFuzzer target: the --sim text. A text that parses gives a signal every
// part of the simulated adapter can use: sample bytes at any time and range,
// and a capture armed, run and read out on the virtual clock with whatever
// front panel the text pins.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "adapter/PortLines.h"
#include "platform/Clock.h"
#include "shell/Program.h"
#include "sim/SimAdapter.h"
#include "sim/SimSignal.h"

namespace {

using namespace virn;
using namespace virn::lines;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "sim signal: %s\n", what);
  std::abort();
}

// Arms the adapter, lets the clock run until it is ready (or a bounded
// number of polls), then strobes a few samples out.
void RunCapture(const SimSignal& signal) {
  std::unique_ptr<TickClock> clock = MakeVirtualClock(DefaultVirtualStart(), 1e-6, 1e-3);
  SimPanel panel;
  if (signal.PeriodMs) panel.SamplePeriodMs = *signal.PeriodMs;
  if (signal.RangeVolts) panel.FullScaleVolts = *signal.RangeVolts;
  if (signal.StopMode) panel.StopMode = *signal.StopMode;
  SimAdapter sim(*clock, signal, Lpt1Base, [panel] { return panel; });
  const uint16_t data = Lpt1Base + DataOffset, status = Lpt1Base + StatusOffset, control = Lpt1Base + ControlOffset;
  sim.Out(control, IdleControl);
  sim.Out(data, IdleData);
  sim.Out(data, D1Arm);
  if (panel.StopMode) sim.Out(data, D1Arm | HostTriggerLines);
  for (int poll = 0; poll < 200 && !(sim.In(status) & S3Ready); ++poll) clock->IdleUntil(clock->Seconds() + 0.05, 0);
  sim.Out(data, D7ReadOut | D6Reset);
  sim.Out(data, D7ReadOut);
  for (int n = 0; n < 64; ++n) {
    sim.Out(control, IdleControl | C0Strobe);
    sim.Out(control, IdleControl);
    sim.In(status);
    sim.Out(data, D7ReadOut | D0NibbleSelect);
    sim.In(status);
    sim.Out(data, D7ReadOut);
  }
  if (sim.Counter() >= SimMemorySize) Fail("the address counter left the memory");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SimSignal signal;
  signal.Amplitude = -1;  // a failed parse must leave the signal as it was
  std::string error;
  if (!ParseSimSignal(text, signal, error)) {
    if (error.empty()) Fail("refused without a reason");
    if (signal.Amplitude != -1) Fail("a refused text changed the signal");
    return 0;
  }
  if (!(signal.FrequencyHz > 0) || !std::isfinite(signal.FrequencyHz)) Fail("frequency not finite and above 0");
  if (!(signal.Amplitude >= 0) || !std::isfinite(signal.Amplitude)) Fail("amplitude not finite and 0 or more");
  if (!std::isfinite(signal.Offset)) Fail("offset not finite");
  if (!(signal.NoiseLevel >= 0) || !std::isfinite(signal.NoiseLevel)) Fail("noise not finite and 0 or more");
  if (signal.PeriodMs && !(*signal.PeriodMs > 0 && std::isfinite(*signal.PeriodMs))) Fail("period not above 0");
  if (signal.RangeVolts && *signal.RangeVolts < 1) Fail("range below 1 V");

  const double times[] = {0, 1e-9, 0.5e-3, 1.0 / 3, 86399.99, 1e6, 1e12};
  const int ranges[] = {1, 2, 5, 50, signal.RangeVolts.value_or(1), 0, -3};
  for (double t : times)
    for (int range : ranges) {
      SimSample(signal, range, t);
      SimTriggerLevel(signal, range);
      SimSignalVolts(signal, t);
    }
  RunCapture(signal);
  return 0;
}
