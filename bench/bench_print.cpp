// The two screen dumps of a full screen against the floor of one GetPixel
// pass over the printed area (640 x 280), measured in the same run. Each dump
// should stay within five times that pass; the "x_getpixel" counter gives the
// ratio.
#include <benchmark/benchmark.h>


#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "HeadlessInstance.h"
#include "platform/Surface.h"
#include "print/PrinterDumps.h"
#include "shell/Program.h"

namespace {

using namespace virn;
using Clock = std::chrono::steady_clock;

// A headless program instance whose printers are files in a fresh directory,
// with every pixel of page 0 in a random colour.
struct PrintBench {
  PrintBench()
      : In(support::HeadlessSetup().Named("virn-bench-print-").Unrecorded()),
        Screen(In.Screen),
        P(*In.P),
        Dir(In.Dir()) {
    In.StartGraphics();
    std::mt19937 noise(7);
    for (int k = 0; k < ScreenWidth * ScreenHeight; ++k) Screen.PageData(0)[k] = noise() & 15;
    Screen.SetActivePage(0);
  }

  support::HeadlessInstance In;
  Surface& Screen;
  Program& P;
  const std::filesystem::path Dir;
};

int GetPixelPass(const Surface& screen) {
  int sum = 0;
  for (int x = 0; x < ScreenWidth; ++x)
    for (int y = 0; y < PrintedRows; ++y) sum += screen.GetPixel(x, y);
  return sum;
}

// Seconds of the fastest of a few GetPixel passes: the baseline.
double GetPixelPassSeconds(const Surface& screen) {
  double best = 1e9;
  for (int run = 0; run < 200; ++run) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(GetPixelPass(screen));
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// Runs `dump` for the benchmark's iterations and reports its time per run
// against the baseline pass.
template <typename Dump>
void RunAgainstBaseline(benchmark::State& state, PrintBench& bench, Dump dump) {
  const double baseline = GetPixelPassSeconds(bench.Screen);
  double total = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    dump();
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["x_getpixel"] = total / static_cast<double>(state.iterations()) / baseline;
}

void BM_GetPixelPass(benchmark::State& state) {
  PrintBench bench;
  for (auto _ : state) benchmark::DoNotOptimize(GetPixelPass(bench.Screen));
}
BENCHMARK(BM_GetPixelPass)->Unit(benchmark::kMicrosecond);

void BM_LaserJetDumpToFile(benchmark::State& state) {
  PrintBench bench;
  RunAgainstBaseline(state, bench, [&] { LaserJetDump(bench.P, 150, "LPT1", false); });
  if (std::filesystem::file_size(bench.Dir / "LPT1.PRN") != 7 + 640 * 91 + 1)
    state.SkipWithError("the dump wrote another length");
}
BENCHMARK(BM_LaserJetDumpToFile)->Unit(benchmark::kMicrosecond);

void BM_DotMatrixDumpToFile(benchmark::State& state) {
  PrintBench bench;
  RunAgainstBaseline(state, bench, [&] { DotMatrixDump(bench.P, "LPT1"); });
  if (std::filesystem::file_size(bench.Dir / "LPT1.PRN") != 609 + 80 * 585 + 608)
    state.SkipWithError("the dump wrote another length");
}
BENCHMARK(BM_DotMatrixDumpToFile)->Unit(benchmark::kMicrosecond);

// The byte building alone, into memory.
void BM_LaserJetBytes(benchmark::State& state) {
  PrintBench bench;
  LaserJetGroup group;
  RunAgainstBaseline(state, bench, [&] {
    for (int x = 0; x < ScreenWidth; ++x) {
      BuildLaserJetGroup(bench.Screen, x, false, group);
      benchmark::DoNotOptimize(group.data());
    }
  });
}
BENCHMARK(BM_LaserJetBytes)->Unit(benchmark::kMicrosecond);

void BM_DotMatrixBytes(benchmark::State& state) {
  PrintBench bench;
  DotMatrixLine line;
  RunAgainstBaseline(state, bench, [&] {
    for (int i = 0; i < DotMatrixColumnBytes; ++i) {
      BuildDotMatrixLine(bench.Screen, i, line);
      benchmark::DoNotOptimize(line.data());
    }
  });
}
BENCHMARK(BM_DotMatrixBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
