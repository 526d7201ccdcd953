// The SDL present path: page 0 through the palette into the streaming
// texture and onto the window, for a changed page, against the check that
// leaves an unchanged page alone. The baseline is the bare palette
// conversion of a page into memory, measured in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "platform/EgaPalette.h"
#include "platform/SdlFrontEnd.h"
#include "platform/Surface.h"

namespace virn {
namespace {

void DrawTestPage(Surface& s) {
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) s.SetPixel(0, x, y, uint8_t((x / 8 + y / 8) % 16));
}

// Seconds of one plain palette conversion of a page into memory.
double ConversionSeconds(const Surface& s) {
  std::array<uint32_t, EgaColourCount> argb{};
  for (int i = 0; i < EgaColourCount; ++i) argb[i] = 0xFF000000u | EgaPalette[i];
  std::vector<uint32_t> out(size_t(ScreenWidth) * ScreenHeight);
  constexpr int Rounds = 200;
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < Rounds; ++r) {
    const uint8_t* in = s.PageData(0);
    for (size_t i = 0; i < out.size(); ++i) out[i] = argb[in[i] & 0x0F];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / Rounds;
}

// Opens a window or marks the benchmark skipped.
std::unique_ptr<FrontEnd> OpenWindow(benchmark::State& state, uint64_t& presents) {
  SdlFrontEndSettings settings;
  settings.FrameMilliseconds = 0;  // every changed page reaches the window
  settings.PresentCount = &presents;
  auto front = MakeSdlFrontEnd(settings);
  std::string reason;
  if (!front->Open(reason)) {
    state.SkipWithError(("no display: " + reason).c_str());
    return nullptr;
  }
  return front;
}

void BM_PresentChangedPage(benchmark::State& state) {
  uint64_t presents = 0;
  auto front = OpenWindow(state, presents);
  if (!front) return;
  Surface s;
  DrawTestPage(s);
  const double baseline = ConversionSeconds(s);
  int k = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    s.PutPixel(k % ScreenWidth, k / ScreenWidth % ScreenHeight, k % 16);
    ++k;
    front->Present(s);
  }
  const double perPresent =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      double(state.iterations());
  front->Close();
  if (presents != uint64_t(state.iterations())) {
    state.SkipWithError("a changed page was not presented");
    return;
  }
  state.counters["ms_per_present"] = perPresent * 1e3;
  state.counters["ratio_to_conversion"] = perPresent / baseline;
}
BENCHMARK(BM_PresentChangedPage)->Unit(benchmark::kMillisecond);

void BM_PresentUnchangedPage(benchmark::State& state) {
  uint64_t presents = 0;
  auto front = OpenWindow(state, presents);
  if (!front) return;
  Surface s;
  DrawTestPage(s);
  front->Present(s);
  const uint64_t first = presents;
  for (auto _ : state) front->Present(s);
  front->Close();
  if (first != 1 || presents != first) state.SkipWithError("an unchanged page was presented");
}
BENCHMARK(BM_PresentUnchangedPage);

}  // namespace
}  // namespace virn
