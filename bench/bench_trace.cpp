// One trace update of a running capture, DrawTrace on page 1 and the window
// copy to page 0, against the floor of clearing the 500 x 256 window with
// memset, both timed in the same run. Target: within four times the floor.
// The counter "x_clear" is the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "HeadlessInstance.h"
#include "display/Graticule.h"
#include "display/Layout.h"
#include "display/Trace.h"
#include "platform/KeyScript.h"
#include "shell/CommandLoop.h"
#include "shell/Program.h"

namespace {

using namespace virn;
using BenchClock = std::chrono::steady_clock;

// A program instance with the frames drawn, the graticule on and both
// channels holding a sine of a few cycles over the record plus some noise.
struct TraceBench {
  TraceBench() : In(support::HeadlessSetup().Named("virn-bench-trace-").Unrecorded()), P(*In.P) {
    In.StartGraphics();
    uint32_t noise = 1;
    for (int c = 1; c <= 2; ++c) {
      P.Channels[c].SampleBuffer = std::make_unique<uint8_t[]>(SampleBlockSize);
      P.Channels[c].LastSampleIndex = LongestLastSampleIndex;
      for (int i = 0; i < SampleBlockSize; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double wave = std::sin(i * (c * 0.003)) * 100 + 128 + (noise >> 29);
        P.Channels[c].SampleBuffer[i] = static_cast<uint8_t>(wave);
      }
    }
    P.ActiveChannel = 1;
    P.GraticuleOn = -1;
    for (int v = 0; v < 256; ++v) P.XyColumnTable[v] = static_cast<int16_t>((384 + 500 * v) >> 8);
    DrawFrames(P);
    DrawTrace(P, 0);  // builds the cache
  }

  support::HeadlessInstance In;
  Program& P;
};

// The floor: every pixel of the plot area written once.
void ClearWindow(Surface& s, int page) {
  uint8_t* data = s.PageData(page);
  for (int y = PlotTop; y <= PlotBottom; ++y)
    std::memset(data + y * ScreenWidth + PlotLeft, 0, PlotColumns);
}

void RunUpdate(benchmark::State& state, uint8_t mode, int16_t width) {
  TraceBench b;
  b.P.DisplayMode = mode;
  b.P.WindowWidth = width;
  b.P.WindowStart = 0;
  BenchClock::duration traced{}, cleared{};
  int16_t start = 0;
  for (auto _ : state) {
    // The window moves a little each time, as with a free-running signal.
    b.P.WindowStart = start;
    start = static_cast<int16_t>((start + 37) % (LongestLastSampleIndex - width));
    const auto t0 = BenchClock::now();
    DrawTrace(b.P, 1);
    CopyTraceWindow(b.P, 1, 0);
    const auto t1 = BenchClock::now();
    ClearWindow(b.In.Screen, 1);
    benchmark::ClobberMemory();
    const auto t2 = BenchClock::now();
    traced += t1 - t0;
    cleared += t2 - t1;
  }
  state.counters["x_clear"] =
      static_cast<double>(traced.count()) / static_cast<double>(std::max<long>(1, cleared.count()));
}

void BM_UpdateSingle500(benchmark::State& state) { RunUpdate(state, 0, 500); }
void BM_UpdateDual32000(benchmark::State& state) { RunUpdate(state, 1, 32000); }

// A navigation key and Enter through the command loop itself: "]" moves the
// window and redraws the scroll bar and timing values, Enter redraws the
// trace, menu and panel. Should cost well under a display frame (16.7 ms).
void BM_NavigationKeyThenEnter(benchmark::State& state) {
  constexpr int Pairs = 200;
  TraceBench b;
  b.P.PortBase = Lpt1Base;
  b.P.WindowWidth = 500;
  std::string text;
  for (int k = 0; k < Pairs; ++k) text += k % 2 ? "[{ENTER}" : "]{ENTER}";
  text += "Q";
  std::vector<ScriptItem> items;
  std::string error;
  if (!ParseKeyScript(text, items, error)) state.SkipWithError(error.c_str());
  BenchClock::duration spent{};
  for (auto _ : state) {
    b.In.Keys->SetScript(items);
    const auto t0 = BenchClock::now();
    CommandLoop(b.P);
    spent += BenchClock::now() - t0;
  }
  state.counters["ms_per_key_and_enter"] =
      std::chrono::duration<double, std::milli>(spent).count() / (double(state.iterations()) * Pairs);
}

}  // namespace

BENCHMARK(BM_NavigationKeyThenEnter);
BENCHMARK(BM_UpdateSingle500);
BENCHMARK(BM_UpdateDual32000);
